#pragma once

#include "app/frame/router/route_table.h"
#include "app/frame/router/router_state.h"

#include <QString>

#include <optional>
#include <vector>

namespace kaliro::frame {

// A location matched in a table, after its redirects.
struct ResolvedLocation {
    QString location;
    int branch = 0;
    // The pages the location stacks in its branch and on the root navigator, bottom first.
    std::vector<StackEntry> branchPages = {};
    std::vector<StackEntry> rootPages = {};
    // Set when the location matches no route or the redirects exceed the table's limit;
    // `location` is then the one that failed.
    std::optional<QString> error = {};
};

ResolvedLocation resolveLocation(const RouteTable& table, const QString& location);

}  // namespace kaliro::frame
