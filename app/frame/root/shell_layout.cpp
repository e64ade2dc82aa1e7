/*
 * Turns the window width into a layout, a button look and a route table, testing the lower bounds
 * from the widest down.
 */
#include "app/frame/root/shell_layout.h"

#include "app/frame/router/app_routes.h"
#include "app/frame/router/route_config.h"

namespace kaliro::frame {

ShellLayout shellLayoutFor(double width)
{
    if (width >= kNavigationDrawerWidth)
        return ShellLayout::navigationDrawer;
    return width >= kNarrowWindowWidth ? ShellLayout::navigationRail : ShellLayout::navigationBar;
}

ConnectionButtonLook connectionButtonLook(ShellLayout layout)
{
    switch (layout) {
    case ShellLayout::navigationDrawer:
        return {Size::large, false};
    case ShellLayout::navigationRail:
        return {Size::small, false};
    case ShellLayout::navigationBar:
        break;
    }
    return {Size::middle, true};
}

void applyRootLayout(double width, LayoutModel& layoutModel, RouteConfig& routes)
{
    // isNarrowWindow() reads the model, so the width is stored first; otherwise the table would
    // follow the previous pass's width.
    layoutModel.width = width;
    routes.set(isNarrowWindow(layoutModel) ? narrowRoutes() : wideRoutes());
}

}  // namespace kaliro::frame
