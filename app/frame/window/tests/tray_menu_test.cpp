/*
 * Checks the tray menu as plain data, without a tray or a host. For each listed status and both
 * languages it builds the menu, compares the toggle entry, separator and quit entry, and runs the
 * actions to see which callback they reach. A second test covers the entry ids, by which a click
 * finds its entry.
 */
#include "app/frame/tray/tray_menu.h"

#include "app/base/localization.h"

#include <gtest/gtest.h>

namespace kaliro::frame {
namespace {

using core_control::ZuelStatus;

TEST(TrayMenu, EntriesAndIconForEveryStatusInBothLanguages)
{
    struct Case {
        ZuelStatus status;
        const char* key;
        const char* english;
        const char* chinese;
        bool enabled;
        const char* action;  // which action the entry runs, "" for none
        const char* icon;
    };
    const char* filled = "assets/icons/windows_icon.ico";
    const char* outline = "assets/icons/windows_icon_outline.ico";
    // Only the settled states, connected and disconnected, give an entry that can be used. The
    // filled icon covers connected, connecting and preparing; reconnecting already shows the
    // outline.
    const Case cases[] = {
        {ZuelStatus::connected, "toggle_connection", "Disconnect", "断开", true, "disconnect", filled},
        {ZuelStatus::disconnected, "toggle_connection", "Connect", "连接", true, "connect", outline},
        {ZuelStatus::connecting, "toggle_connection", "Connecting", "连接中", false, "", filled},
        {ZuelStatus::preparing, "toggle_connection", "Connecting", "连接中", false, "", filled},
        {ZuelStatus::disconnecting, "toggle_connection", "Disconnecting", "正在断开连接", false, "", outline},
        {ZuelStatus::reconnecting, "toggle_connection", "Reconnecting", "重连中", false, "", outline},
        {ZuelStatus::unknown, "unknown", "Unknown", "未知", false, "", outline},
    };
    for (const Language language : {Language::english, Language::chinese}) {
        setCurrentLocalizations(AppLocalizations{language});
        for (const Case& c : cases) {
            SCOPED_TRACE(core_control::zuelStatusText(c.status).toStdString());
            // Declared anew for each case and captured by reference, so it holds the name of the
            // last callback run, or stays empty.
            QString ran;
            const TrayMenuActions actions{[&] { ran = QStringLiteral("connect"); }, [&] { ran = QStringLiteral("disconnect"); },
                                          [&] { ran = QStringLiteral("quit"); }};
            const auto menu = buildTrayMenu(c.status, actions);
            ASSERT_EQ(menu.size(), 3u);
            EXPECT_EQ(menu[0].key, QString::fromUtf8(c.key));
            EXPECT_EQ(menu[0].label, QString::fromUtf8(language == Language::chinese ? c.chinese : c.english));
            EXPECT_EQ(menu[0].kind, TrayMenuItemKind::normal);
            EXPECT_EQ(!menu[0].disabled, c.enabled);
            // A disabled entry may carry no action at all; `ran` then stays empty and matches the
            // "" of its case.
            if (menu[0].action)
                menu[0].action();
            EXPECT_EQ(ran, QString::fromUtf8(c.action));
            EXPECT_EQ(menu[1].kind, TrayMenuItemKind::separator);
            EXPECT_EQ(menu[2].key, QStringLiteral("quit"));
            EXPECT_EQ(menu[2].label, language == Language::chinese ? QStringLiteral("退出") : QStringLiteral("Quit"));
            EXPECT_FALSE(menu[2].disabled);
            menu[2].action();
            // Quit has to work in every status, also while the toggle entry is disabled; its
            // callback overwrites what the toggle left in `ran`.
            EXPECT_EQ(ran, QStringLiteral("quit"));
            EXPECT_NE(menu[0].id, menu[2].id);
            EXPECT_EQ(trayIconFile(c.status), QString::fromUtf8(c.icon));
        }
    }
    // The localizations are shared by the whole process: without this reset, later tests would see
    // Chinese labels.
    setCurrentLocalizations(std::nullopt);
}

TEST(TrayMenu, IdsAreUniqueAcrossMenus)
{
    // Empty callbacks will do, since no action is run here.
    const auto first = buildTrayMenu(ZuelStatus::connected, {});
    const auto second = buildTrayMenu(ZuelStatus::connected, {});
    // Both menus show the same status, yet an id from the first is not found in the second, so a
    // late click on a replaced menu cannot run an entry of the new one.
    EXPECT_EQ(findTrayMenuItem(second, first[0].id), nullptr);
    EXPECT_EQ(findTrayMenuItem(second, second[2].id)->key, QStringLiteral("quit"));
}

}  // namespace
}  // namespace kaliro::frame
