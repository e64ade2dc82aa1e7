#pragma once

#include "app/frame/router/page_id.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace kaliro::frame {

// The parameters a matched location gives, by name without the colon.
using RouteParams = QHash<QString, QString>;

// Where a navigation goes instead of the location it matched; none to stay there.
using Redirect = std::function<std::optional<QString>(const QString& location, const RouteParams& params)>;

// One route: its path pattern (segments separated by "/", a ":name" segment matches
// any one segment as the parameter `name`), relative to its parent's for children.
struct Route {
    QString pattern;
    std::optional<PageId> page = {};
    Redirect redirect = {};
    // Opens on the root navigator, above the shell and its navigation, with a way back.
    bool onRootNavigator = false;
    std::vector<Route> children = {};
};

// A branch of the shell: it keeps its own page stack while another branch is shown.
struct Branch {
    std::vector<Route> routes;
};

struct RouteTable {
    // Runs first on every location, before any route matches it.
    Redirect redirect = {};
    // The redirects one navigation follows at most before it fails.
    int redirectLimit = 5;
    std::vector<Branch> branches = {};
};

}  // namespace kaliro::frame
