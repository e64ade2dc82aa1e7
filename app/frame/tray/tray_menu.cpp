/*
 * Turns a connection status into the tray's menu and icon file, and finds the entry that belongs
 * to a clicked id. Every build draws new ids from one shared counter, so an id has to be looked up
 * in the menu it was built with; in a later menu it finds nothing. Labels are fixed when the menu
 * is built, so a change of language needs a new build.
 */
#include "app/frame/tray/tray_menu.h"

#include "app/base/localization.h"

#include <atomic>
#include <optional>

namespace kaliro::frame {
namespace {

using core_control::ZuelStatus;

// Ids start at 1, and the atomic counter keeps them distinct even when menus are built on several
// threads.
int nextItemId()
{
    static std::atomic<int> lastId{0};
    return ++lastId;
}

TrayMenuItem item(const QString& key, const QString& label, bool disabled, std::function<void()> action)
{
    return {nextItemId(), key, TrayMenuItemKind::normal, label, disabled, std::move(action)};
}

// Entries for passing states are disabled and carry an empty action, which throws
// std::bad_function_call if called, so a caller must test it first.
std::optional<TrayMenuItem> connectionItem(ZuelStatus status, const TrayMenuActions& actions)
{
    const QString key = QStringLiteral("toggle_connection");
    switch (status) {
    case ZuelStatus::connected:
        return item(key, tr2(QStringLiteral("Disconnect"), QStringLiteral("断开")), false, actions.disconnect);
    case ZuelStatus::disconnected:
        return item(key, tr2(QStringLiteral("Connect"), QStringLiteral("连接")), false, actions.connect);
    case ZuelStatus::connecting:
    case ZuelStatus::preparing:
        return item(key, tr2(QStringLiteral("Connecting"), QStringLiteral("连接中")), true, {});
    case ZuelStatus::disconnecting:
        return item(key, tr2(QStringLiteral("Disconnecting"), QStringLiteral("正在断开连接")), true, {});
    case ZuelStatus::reconnecting:
        return item(key, tr2(QStringLiteral("Reconnecting"), QStringLiteral("重连中")), true, {});
    case ZuelStatus::unknown:
        return item(QStringLiteral("unknown"), tr2(QStringLiteral("Unknown"), QStringLiteral("未知")), true, {});
    }
    // Reached only by a value outside the enumerators above; the menu then starts with the
    // separator.
    return std::nullopt;
}

}  // namespace

std::vector<TrayMenuItem> buildTrayMenu(ZuelStatus status, const TrayMenuActions& actions)
{
    std::vector<TrayMenuItem> menu;
    if (auto first = connectionItem(status, actions))
        menu.push_back(std::move(*first));
    menu.push_back({nextItemId(), QString(), TrayMenuItemKind::separator, QString(), false, {}});
    menu.push_back(item(QStringLiteral("quit"), tr2(QStringLiteral("Quit"), QStringLiteral("退出")), false, actions.quit));
    return menu;
}

QString trayIconFile(ZuelStatus status)
{
    switch (status) {
    case ZuelStatus::connected:
    case ZuelStatus::connecting:
    case ZuelStatus::preparing:
        return QStringLiteral("assets/icons/windows_icon.ico");
    default:
        return QStringLiteral("assets/icons/windows_icon_outline.ico");
    }
}

const TrayMenuItem* findTrayMenuItem(const std::vector<TrayMenuItem>& menu, int id)
{
    // The result points into the given vector and is valid only until that vector is changed or
    // destroyed.
    for (const TrayMenuItem& entry : menu)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

}  // namespace kaliro::frame
