#pragma once

#include "app/core_control/controller/zuel_status.h"

#include <QString>

#include <functional>
#include <vector>

namespace kaliro::frame {

enum class TrayMenuItemKind { normal, separator };

// One entry of the tray's menu, free of widgets; the tray icon facility draws it.
struct TrayMenuItem {
    int id = 0;  // unique in the process
    QString key;
    TrayMenuItemKind kind = TrayMenuItemKind::normal;
    QString label;
    bool disabled = false;
    std::function<void()> action;  // empty: nothing happens on a click
};

// What the menu's entries do.
struct TrayMenuActions {
    std::function<void()> connect;
    std::function<void()> disconnect;
    std::function<void()> quit;
};

// The menu for a core status in the current language: the connection entry (none
// for a status outside the table), a separator, "Quit".
std::vector<TrayMenuItem> buildTrayMenu(core_control::ZuelStatus status, const TrayMenuActions& actions);

// The tray icon's asset: the filled icon while the core runs or starts, the outline otherwise.
QString trayIconFile(core_control::ZuelStatus status);

// The item of `menu` with that id, or null.
const TrayMenuItem* findTrayMenuItem(const std::vector<TrayMenuItem>& menu, int id);

}  // namespace kaliro::frame
