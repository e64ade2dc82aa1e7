/*
 * Runs layout passes on a fresh model and route table holder, checking the stored width, the
 * active table, and the layout and button chosen for the width.
 */
#include "app/frame/root/shell_layout.h"

#include "app/frame/router/app_routes.h"
#include "app/frame/router/route_config.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kaliro::frame::testing {
namespace {

TEST(ShellLayout, TheWidthPicksTheRouteTableTheLayoutAndTheConnectionButton)
{
    struct Case {
        double width;
        // Compared by address, which works because each table function returns the same static
        // object.
        const RouteTable* table;
        ShellLayout layout;
        ConnectionButtonLook button;
    };
    // The widths stand on both sides of each bound: 599.9 is still narrow and 600 is not, 1599
    // still has the rail and 1600 the drawer.
    const Case cases[] = {
        {360, &narrowRoutes(), ShellLayout::navigationBar, {Size::middle, true}},
        {599.9, &narrowRoutes(), ShellLayout::navigationBar, {Size::middle, true}},
        {600, &wideRoutes(), ShellLayout::navigationRail, {Size::small, false}},
        {1599, &wideRoutes(), ShellLayout::navigationRail, {Size::small, false}},
        {1600, &wideRoutes(), ShellLayout::navigationDrawer, {Size::large, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        LayoutModel model;
        RouteConfig routes;
        applyRootLayout(c.width, model, routes);
        EXPECT_EQ(model.width, c.width);
        EXPECT_EQ(&routes.table(), c.table);
        EXPECT_EQ(shellLayoutFor(c.width), c.layout);
        EXPECT_EQ(connectionButtonLook(c.layout), c.button);
    }
}

TEST(ShellLayout, ALayoutPassWithinTheSameTableChangesNoTable)
{
    LayoutModel model;
    RouteConfig routes;
    QSignalSpy switches(&routes, &RouteConfig::tableChanged);
    applyRootLayout(800, model, routes);
    applyRootLayout(1700, model, routes);
    applyRootLayout(500, model, routes);
    // The passes at 800 and 500 each switch the table; 1700 changes the layout but stays on the
    // wide one.
    EXPECT_EQ(switches.count(), 2);
}

}  // namespace
}  // namespace kaliro::frame::testing
