#pragma once

#include "app/base/layout_model.h"
#include "app/frame/router/connection_button_size.h"

namespace kaliro::frame {

class RouteConfig;

// The shell's three layouts by the width it has: from 1600 the wide navigation drawer
// with the home panel beside the page; from 600 the compact navigation rail; below
// that the bottom navigation bar. Below 1600 the home panel is a side drawer.
enum class ShellLayout { navigationDrawer, navigationRail, navigationBar };

inline constexpr double kNavigationDrawerWidth = 1600;

ShellLayout shellLayoutFor(double width);

// How each layout shows the connection button: large and flat in the drawer, small and
// flat on the rail, middle-sized and raised as the floating button.
struct ConnectionButtonLook {
    Size size;
    bool raised;
    bool operator==(const ConnectionButtonLook&) const = default;
};
ConnectionButtonLook connectionButtonLook(ShellLayout layout);

// One layout pass of the root: stores the width in the layout model and makes the
// narrow route table active below 600, the wide one otherwise.
void applyRootLayout(double width, LayoutModel& layoutModel, RouteConfig& routes);

}  // namespace kaliro::frame
