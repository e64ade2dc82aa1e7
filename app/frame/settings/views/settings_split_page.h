#pragma once

#include "app/frame/router/setting_item.h"

#include <QWidget>

namespace kaliro::frame {

class SettingsList;
struct SettingsServices;

// The settings of a wide window for one item: the list on the left with the selected
// item's tile highlighted, a vertical divider, and the item's page on the right. The
// General and Advanced pages stand at the root of a navigator of their own, so the pages
// they open stay in the right half; when that root goes, the location becomes
// "/setting". A tap selects its item at once and goes to the item's location.
class SettingsSplitPage final : public QWidget {
    Q_OBJECT
public:
    SettingsSplitPage(const SettingsServices& services, SettingItem item, QWidget* parent = nullptr);

    SettingItem selected() const { return m_selected; }
    SettingsList* list() const { return m_list; }
    // The right half: the item's page, or the navigator holding it.
    QWidget* content() const { return m_content; }

private:
    SettingItem m_selected;
    SettingsList* m_list;
    QWidget* m_content;
};

}  // namespace kaliro::frame
