#pragma once

#include "app/frame/tray/tray_icon_facility.h"

namespace kaliro::frame::testing {

// The tray icon facility without a tray: keeps what it was given.
class RecordingTray : public TrayIconFacility {
public:
    void setIcon(const QString& file) override { icon = file; }
    void setToolTip(const QString& text) override { toolTip = text; }
    void setMenu(const std::vector<TrayMenuItem>& items) override
    {
        menu = items;
        ++menus;
    }
    void popUpMenu() override { ++popUps; }
    void remove() override { removed = true; }

    // Clicks the entry of the last menu with this key.
    void click(const QString& key)
    {
        for (const TrayMenuItem& item : menu)
            if (item.key == key)
                emit menuItemClicked(item.id);
    }
    const TrayMenuItem* item(const QString& key) const
    {
        for (const TrayMenuItem& entry : menu)
            if (entry.key == key)
                return &entry;
        return nullptr;
    }

    QString icon;
    QString toolTip;
    std::vector<TrayMenuItem> menu;
    int menus = 0;
    int popUps = 0;
    bool removed = false;
};

}  // namespace kaliro::frame::testing
