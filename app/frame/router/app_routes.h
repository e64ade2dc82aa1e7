#pragma once

#include "app/frame/router/route_table.h"

namespace kaliro::frame {

// The table the router starts with, before the root layout picks one.
const RouteTable& emptyRoutes();

// The route table of windows at least 600 wide: settings list and item side by side.
const RouteTable& wideRoutes();
// The route table of narrower windows: the settings list, each item a page above it.
const RouteTable& narrowRoutes();

}  // namespace kaliro::frame
