/*
 * Resolves locations directly, without a router, and checks the location, branch, pages and error
 * that come back. The first tests use the application's tables; the last two build small ones to
 * reach the redirect limit. Each call depends on its table and location alone, so the cases can
 * stand in any order.
 */
#include "app/frame/router/app_routes.h"
#include "app/frame/router/route_resolver.h"
#include "router_test_support.h"

#include <gtest/gtest.h>

using namespace kaliro::frame;

namespace {

// One case: `location` is asked for and `shown` is where it ends after redirects. Cases that open
// nothing above the shell leave out `rootPages`.
struct Resolves {
    const char* table;
    QString location;
    QString shown;
    int branch;
    std::vector<StackEntry> branchPages;
    std::vector<StackEntry> rootPages = {};
};

// Every name but "wide" selects the narrow table.
const RouteTable& tableNamed(const std::string& name)
{
    return name == "wide" ? wideRoutes() : narrowRoutes();
}

}  // namespace

// The same location can stack differently in the two tables. "/setting/general" is a single split
// page in the wide one, but the list with a root page above it in the narrow one.
TEST(RouteTables, ResolveLocationsToBranchAndPages)
{
    const StackEntry settingsList = at("/setting", PageId::settingsListPage);
    const std::vector<Resolves> cases{
        {"wide", "/", "/node", 0, {at("/node", PageId::nodesPage)}},
        {"narrow", "/", "/node", 0, {at("/node", PageId::nodesPage)}},
        {"wide", "/log", "/log", 1, {at("/log", PageId::logPage)}},
        {"narrow", "/route", "/route", 2, {at("/route", PageId::routePage)}},
        {"wide", "/server", "/server", 3, {at("/server", PageId::serverManagementPage)}},
        {"wide", "/setting", "/setting/account", 4,
            {at("/setting/account", PageId::settingsSplitPage, SettingItem::account)}},
        {"wide", "/setting/general", "/setting/general", 4,
            {at("/setting/general", PageId::settingsSplitPage, SettingItem::general)}},
        {"wide", "/setting/privacy", "/setting/privacy", 4,
            {at("/setting/privacy", PageId::settingsSplitPage, SettingItem::privacyPolicy)}},
        // An item nobody knows goes to the settings, and so to the account item.
        {"wide", "/setting/nosuch", "/setting/account", 4,
            {at("/setting/account", PageId::settingsSplitPage, SettingItem::account)}},
        {"narrow", "/setting", "/setting", 4, {settingsList}},
        {"narrow", "/setting/general", "/setting/general", 4, {settingsList},
            {at("/setting/general", PageId::generalSettingsPage)}},
        {"narrow", "/setting/privacy", "/setting/privacy", 4, {settingsList},
            {at("/setting/privacy", PageId::privacyPolicyPage)}},
        {"narrow", "/setting/advanced/system-proxy", "/setting/advanced/system-proxy", 4, {settingsList},
            {at("/setting/advanced", PageId::advancedSettingsPage),
                at("/setting/advanced/system-proxy", PageId::proxySharePage)}},
        {"narrow", "/setting/debugLog", "/setting/debugLog", 4, {settingsList},
            {at("/setting/debugLog", PageId::debugLogPage)}},
    };
    for (const Resolves& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.location.toStdString());
        const ResolvedLocation resolved = resolveLocation(tableNamed(c.table), c.location);
        // A failed location has no pages to compare, so the test ends at the first one; the trace
        // above names the table and location.
        ASSERT_EQ(resolved.error, std::nullopt);
        EXPECT_EQ(resolved.location, c.shown);
        EXPECT_EQ(resolved.branch, c.branch);
        EXPECT_EQ(resolved.branchPages, c.branchPages);
        EXPECT_EQ(resolved.rootPages, c.rootPages);
    }
}

// Each location fails without being redirected, so the result holds it unchanged.
// "/setting/nosuch" fails in the narrow table only: the wide one redirects it to the account item.
// The empty table has no branches and so matches nothing.
TEST(RouteTables, LocationsWithoutRouteFail)
{
    const std::vector<std::pair<const RouteTable*, QString>> cases{
        {&wideRoutes(), "/nowhere"},
        {&wideRoutes(), "/setting/general/language"},
        {&narrowRoutes(), "/setting/nosuch"},
        {&narrowRoutes(), "/setting/general/system-proxy"},
        {&emptyRoutes(), "/node"},
    };
    for (const auto& [table, location] : cases) {
        const ResolvedLocation resolved = resolveLocation(*table, location);
        EXPECT_EQ(resolved.error, "no routes for location: " + location);
        EXPECT_EQ(resolved.location, location);
    }
}

namespace {

// "/r0" redirects to "/r1" and so on up to "/r6", which shows a page.
RouteTable redirectChain()
{
    // Keeps the table's default limit of five redirects, which the test below counts on.
    RouteTable table;
    Branch branch;
    for (int i = 0; i < 6; ++i) {
        const QString next = QStringLiteral("/r%1").arg(i + 1);
        // `next` is captured by value, because the redirect runs after this pass of the loop has
        // ended.
        branch.routes.push_back(Route{.pattern = QStringLiteral("/r%1").arg(i),
            .redirect = [next](const QString&, const RouteParams&) { return std::optional(next); }});
    }
    // Has a page and no redirect, so the chain can end here.
    branch.routes.push_back(Route{.pattern = "/r6", .page = PageId::logPage});
    table.branches.push_back(branch);
    return table;
}

}  // namespace

// From "/r1" to "/r6" takes exactly five redirects, which is still allowed. From "/r0" it takes
// six: the fifth reaches "/r5", and its redirect is refused.
TEST(RouteTables, FollowAtMostFiveRedirects)
{
    const RouteTable table = redirectChain();
    EXPECT_EQ(resolveLocation(table, "/r1").location, "/r6");
    EXPECT_EQ(resolveLocation(table, "/r1").error, std::nullopt);
    EXPECT_EQ(resolveLocation(table, "/r0").error, "too many redirects");
}

// The table's redirect runs before matching, so a table without branches fails on the redirects
// and not for want of a route. Starting at "/a", the fifth redirect reaches "/b" and the sixth is
// refused.
TEST(RouteTables, RedirectLoopEndsInAnError)
{
    RouteTable table;
    table.redirect = [](const QString& location, const RouteParams&) {
        return std::optional<QString>(location == "/a" ? "/b" : "/a");
    };
    EXPECT_EQ(resolveLocation(table, "/a").error, "too many redirects");
}
