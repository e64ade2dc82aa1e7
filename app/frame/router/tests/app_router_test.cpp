/*
 * Drives the router with go, push, pop and table switches over the wide and narrow tables, and
 * compares the resulting state with literal locations and page stacks. Most tests start from a
 * fixture that gives a fresh router its first table. The state is read right after each call; just
 * the test of published states drains events first.
 */
#include "app/frame/router/app_router.h"
#include "app/frame/router/app_routes.h"
#include "router_test_support.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kaliro;
using namespace kaliro::frame;

namespace {

const StackEntry kNodes = at("/node", PageId::nodesPage);
const StackEntry kSettingsList = at("/setting", PageId::settingsListPage);

// The members are built before the constructor's body runs, so the router starts on the empty
// table and gets its first pages when set() announces the new one. `config` must stay above
// `router`, which is built from it and destroyed before it.
struct RouterFixture {
    explicit RouterFixture(const RouteTable& table) { config.set(table); }
    RouteConfig config;
    AppRouter router{config};
    const RouterState& state() const { return router.state(); }
    // at() throws for an index without a stack, which fails the test instead of reading past the
    // end.
    std::vector<StackEntry> branchPages(int branch) const { return state().branchStacks.at(branch); }
};

// Returns the message pop() throws, or an empty string if it popped a page. An exception of
// another type passes through and fails the test.
QString nothingToPop(AppRouter& router)
{
    try {
        router.pop();
    } catch (const std::runtime_error& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

}  // namespace

TEST(AppRouter, StartsAtTheNodes)
{
    RouterFixture wide(wideRoutes());
    EXPECT_EQ(wide.state().location, "/node");
    EXPECT_EQ(wide.state().branch, 0);
    EXPECT_EQ(wide.branchPages(0), std::vector{kNodes});
    EXPECT_EQ(wide.state().destination, NaviDestination::outbound);
    // One page in the branch, no root page and no error leave nothing to pop.
    EXPECT_FALSE(wide.state().canPop());
    EXPECT_EQ(nothingToPop(wide.router), "There is nothing to pop");
}

TEST(AppRouter, BranchKeepsItsPagesWhileAnotherIsShown)
{
    RouterFixture wide(wideRoutes());
    wide.router.go("/setting/general");
    wide.router.go("/log");
    // Branch indexes follow the navigation order: 1 is the log, 4 the settings.
    EXPECT_EQ(wide.state().branch, 1);
    EXPECT_EQ(wide.state().destination, NaviDestination::log);
    EXPECT_EQ(wide.branchPages(0), std::vector{kNodes});
    EXPECT_EQ(wide.branchPages(4), std::vector{at("/setting/general", PageId::settingsSplitPage, SettingItem::general)});

    // The Settings entry leads to "/setting" and so back to the account item.
    wide.router.go("/setting");
    EXPECT_EQ(wide.state().location, "/setting/account");
    // go() replaces the branch's pages: the general item is gone, not below the account item.
    EXPECT_EQ(wide.branchPages(4), std::vector{at("/setting/account", PageId::settingsSplitPage, SettingItem::account)});
    EXPECT_EQ(wide.branchPages(1), std::vector{at("/log", PageId::logPage)});
}

TEST(AppRouter, NarrowSettingsItemCoversTheShellWithAWayBack)
{
    RouterFixture narrow(narrowRoutes());
    narrow.router.go("/setting/general");
    EXPECT_EQ(narrow.state().branch, 4);
    // One location fills two stacks: the list lies in the settings branch and the item on the root
    // navigator.
    EXPECT_EQ(narrow.branchPages(4), std::vector{kSettingsList});
    EXPECT_EQ(narrow.state().rootStack, std::vector{at("/setting/general", PageId::generalSettingsPage)});
    // Stops the test here if nothing can be popped, since pop() would then throw.
    ASSERT_TRUE(narrow.state().canPop());

    narrow.router.pop();
    // The location becomes that of the page now on top, the settings list.
    EXPECT_EQ(narrow.state().location, "/setting");
    EXPECT_TRUE(narrow.state().rootStack.empty());
    EXPECT_FALSE(narrow.state().canPop());
}

TEST(AppRouter, PushedPagesPopInReverseOrder)
{
    RouterFixture narrow(narrowRoutes());
    narrow.router.push("/setting/advanced");
    // Adds one page, although this location resolves to two root pages in the narrow table. The
    // advanced page is there from the first push.
    narrow.router.push("/setting/advanced/system-proxy");
    EXPECT_EQ(narrow.state().branch, 0) << "root pages open above the branch that is shown";
    EXPECT_EQ(narrow.state().rootStack, (std::vector{at("/setting/advanced", PageId::advancedSettingsPage),
                                             at("/setting/advanced/system-proxy", PageId::proxySharePage)}));
    narrow.router.pop();
    EXPECT_EQ(narrow.state().location, "/setting/advanced");
    narrow.router.pop();
    // With the root stack empty, the location and destination come from the branch below, which
    // the pushes left alone.
    EXPECT_EQ(narrow.state().location, "/node");
    EXPECT_EQ(narrow.state().destination, NaviDestination::outbound);

    // Pushing the location already shown stacks a second copy, and the branch can then be popped
    // once.
    narrow.router.push("/node");
    EXPECT_EQ(narrow.branchPages(0), (std::vector{kNodes, kNodes}));
    narrow.router.pop();
    EXPECT_EQ(narrow.branchPages(0), std::vector{kNodes});
    EXPECT_EQ(nothingToPop(narrow.router), "There is nothing to pop");
}

TEST(AppRouter, FailedNavigationIsAnErrorOverThePagesShown)
{
    RouterFixture wide(wideRoutes());
    wide.router.go("/nowhere");
    EXPECT_EQ(wide.state().error, "no routes for location: /nowhere");
    EXPECT_EQ(wide.state().location, "/nowhere");
    // No destination's path is a prefix of "/nowhere".
    EXPECT_EQ(wide.state().destination, std::nullopt);
    EXPECT_EQ(wide.branchPages(0), std::vector{kNodes});

    // Popping an error takes away the error alone and returns to the page under it; the branch
    // still has its single page.
    wide.router.pop();
    EXPECT_EQ(wide.state().error, std::nullopt);
    EXPECT_EQ(wide.state().location, "/node");
}

TEST(AppRouter, TableSwitchResolvesTheLocationAgain)
{
    // One case: go to `location` in table `from`, switch to `to`, and expect `shown` with these
    // settings and root pages.
    struct Switch {
        const RouteTable* from;
        QString location;
        const RouteTable* to;
        QString shown;
        std::vector<StackEntry> settingsPages;
        std::vector<StackEntry> rootPages;
    };
    const std::vector<Switch> cases{
        {&wideRoutes(), "/setting/general", &narrowRoutes(), "/setting/general", {kSettingsList},
            {at("/setting/general", PageId::generalSettingsPage)}},
        {&narrowRoutes(), "/setting", &wideRoutes(), "/setting/account",
            {at("/setting/account", PageId::settingsSplitPage, SettingItem::account)}, {}},
        // Proxy Share lives inside the wide advanced page.
        {&narrowRoutes(), "/setting/advanced/system-proxy", &wideRoutes(), "/setting/advanced",
            {at("/setting/advanced", PageId::settingsSplitPage, SettingItem::advanced)}, {}},
    };
    for (const Switch& c : cases) {
        SCOPED_TRACE(c.location.toStdString());
        RouterFixture fixture(*c.from);
        fixture.router.go(c.location);
        // No navigation follows the switch, so the checks see what the router does on its own when
        // the table changes.
        fixture.config.set(*c.to);
        EXPECT_EQ(fixture.state().location, c.shown);
        EXPECT_EQ(fixture.state().branch, 4);
        EXPECT_EQ(fixture.branchPages(4), c.settingsPages);
        EXPECT_EQ(fixture.state().rootStack, c.rootPages);
        EXPECT_EQ(fixture.branchPages(0), std::vector{kNodes}) << "the branch not shown keeps its page";
    }
}

// Built without the fixture, which would set a table at once and hide the state before it.
TEST(AppRouter, WaitsForTheFirstTableAtTheInitialLocation)
{
    RouteConfig config;
    AppRouter router(config);
    EXPECT_EQ(router.state().location, "/node");
    EXPECT_EQ(router.state().error, "no routes for location: /node");
    // An error can be popped only when a branch lies under it, and none has been shown yet.
    EXPECT_FALSE(router.state().canPop());

    config.set(narrowRoutes());
    EXPECT_EQ(router.state().error, std::nullopt);
    EXPECT_EQ(router.state().branchStacks.at(0), std::vector{kNodes});
}

TEST(AppRouter, PublishesOnlyChangedStates)
{
    RouterFixture wide(wideRoutes());
    QObject context;
    std::vector<QString> seen;
    // The first "/node" in the expected list is the state at the time of subscribing. `seen` is
    // captured by reference and so is declared before the subscription.
    auto subscription = wide.router.states().subscribe(&context, [&](const RouterState& s) { seen.push_back(s.location); });
    wide.router.go("/node");
    wide.config.set(wideRoutes());
    wide.router.go("/log");
    // "/log" shows the same page in both tables, so the new state equals the old one.
    wide.config.set(narrowRoutes());
    testenv::drainEvents();
    EXPECT_EQ(seen, (std::vector<QString>{"/node", "/log"}))
        << "same location, same table, and a switch that shows the same pages publish nothing";
}
