#pragma once

#include "app/frame/router/navi_destination.h"
#include "app/frame/router/page_id.h"

#include <QString>

#include <optional>
#include <vector>

namespace kaliro::frame {

// A page on a stack, with the location that shows it on top.
struct StackEntry {
    Page page;
    QString location;
    bool operator==(const StackEntry&) const = default;
};

// What the router shows. Views rebuild when it changes, and the shell only when
// `destination` does.
struct RouterState {
    // The location asked for last; while `error` is set, the one that failed.
    QString location;
    // The index of the shown branch of the active table; none before the first match.
    std::optional<int> branch;
    // One stack per branch of the active table, bottom first; a branch that is not shown
    // keeps its pages.
    std::vector<std::vector<StackEntry>> branchStacks;
    // Pages on the root navigator, above the shell and its navigation, bottom first.
    std::vector<StackEntry> rootStack;
    std::optional<NaviDestination> destination;
    // Why the last navigation failed ("no routes for location: …", "too many redirects").
    std::optional<QString> error;

    bool canPop() const
    {
        return (error && branch) || !rootStack.empty() || (branch && branchStacks.at(*branch).size() > 1);
    }
    bool operator==(const RouterState&) const = default;
};

}  // namespace kaliro::frame
