/*
 * Compares the text forms, the navigation entries and the lookup by location with literal values,
 * so a changed path, label or order fails here. The current language is shared by the whole
 * process; the test that sets it also clears it.
 */
#include "app/base/localization.h"
#include "app/frame/router/connection_button_size.h"
#include "app/frame/router/navigation_destinations.h"
#include "router_test_support.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace kaliro;
using namespace kaliro::frame;

// Covers the first and last destination and all three sizes.
TEST(NavigationTextForms, NameTheTypeAndTheValue)
{
    EXPECT_EQ(toString(NaviDestination::outbound), "NaviDestination.outbound");
    EXPECT_EQ(toString(NaviDestination::settings), "NaviDestination.settings");
    EXPECT_EQ(toString(Size::small), "Size.small");
    EXPECT_EQ(toString(Size::middle), "Size.middle");
    EXPECT_EQ(toString(Size::large), "Size.large");
}

TEST(NavigationDestinations, FiveEntriesInOrderLabelledInTheCurrentLanguage)
{
    const QStringList paths{"/node", "/log", "/route", "/server", "/setting"};
    const QStringList english{"Node", "Log", "Routing", "Server", "Settings"};
    const QStringList chinese{"节点", "日志", "路由", "服务器", "设置"};

    // The language has to be set before each list is built, because the labels are fixed at that
    // moment.
    setCurrentLocalizations(AppLocalizations{Language::english});
    const auto entries = navigationDestinations();
    setCurrentLocalizations(AppLocalizations{Language::chinese});
    const auto relabelled = navigationDestinations();
    // Cleared before the first assertion: a failed ASSERT leaves the test at once, and later tests
    // would otherwise run in Chinese.
    setCurrentLocalizations(std::nullopt);

    // The loop reads five entries of each list, so a shorter list must end the test here.
    ASSERT_EQ(entries.size(), 5u);
    ASSERT_EQ(relabelled.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(entries[i].destination, kNaviDestinations[i]);
        EXPECT_EQ(entries[i].path, paths[i]);
        EXPECT_EQ(naviDestinationPath(kNaviDestinations[i]), paths[i]);
        EXPECT_EQ(entries[i].label, english[i]);
        EXPECT_EQ(relabelled[i].label, chinese[i]);
    }
    const NavigationIcon logOutline{NavigationIcon::Kind::image, "assets/icons/log_outline.png"};
    const NavigationIcon logFill{NavigationIcon::Kind::image, "assets/icons/log_fill.png"};
    EXPECT_EQ(entries[1].icon, logOutline);
    EXPECT_EQ(entries[1].selectedIcon, logFill);
}

// "/" is shorter than every path and so matches none, while a location deep in the settings still
// gives settings.
TEST(NaviDestination, FirstWhosePathPrefixesTheLocation)
{
    const std::vector<std::pair<QString, std::optional<NaviDestination>>> cases{
        {"/node", NaviDestination::outbound},
        {"/log", NaviDestination::log},
        {"/setting/advanced/system-proxy", NaviDestination::settings},
        {"/server", NaviDestination::server},
        {"/", std::nullopt},
        {"/nowhere", std::nullopt},
    };
    for (const auto& [location, destination] : cases)
        EXPECT_EQ(naviDestinationForLocation(location), destination) << location.toStdString();
}
