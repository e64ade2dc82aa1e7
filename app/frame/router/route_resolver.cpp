/*
 * Turns a location into the pages a route table shows for it. Each pass asks the table's own
 * redirect first, then matches the location against the branches and asks the matched routes for a
 * redirect. A redirect starts the next pass with its target; without one, the matched routes
 * become the branch and root pages. Nothing is kept between calls, and failures come back in the
 * result's error.
 */
#include "app/frame/router/route_resolver.h"

#include <QStringList>

namespace kaliro::frame {
namespace {

// Points into the route table, so it must not outlive it.
struct MatchedRoute {
    const Route* route;
    QString location;
};

struct Match {
    int branch = 0;
    std::vector<MatchedRoute> routes = {};  // outermost first
    RouteParams params = {};
};

// Empty parts are dropped: "/log/" equals "/log", and "/" has no segments.
QStringList segmentsOf(const QString& path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// Searches depth first and takes the first chain of routes that uses up all segments. On failure
// it leaves `match` as it found it.
bool matchRoutes(const std::vector<Route>& routes, const QStringList& segments, qsizetype consumed, Match& match)
{
    for (const Route& route : routes) {
        const QStringList pattern = segmentsOf(route.pattern);
        if (consumed + pattern.size() > segments.size())
            continue;
        // Parameters go into a copy, so a pattern that fails halfway leaves none behind.
        RouteParams params = match.params;
        bool matches = true;
        for (qsizetype i = 0; matches && i < pattern.size(); ++i) {
            const QString& segment = segments.at(consumed + i);
            if (pattern.at(i).startsWith(QLatin1Char(':')))
                params.insert(pattern.at(i).mid(1), segment);
            else
                matches = pattern.at(i) == segment;
        }
        if (!matches)
            continue;
        const qsizetype end = consumed + pattern.size();
        const QString location = QLatin1Char('/') + segments.mid(0, end).join(QLatin1Char('/'));
        match.routes.push_back({&route, location});
        // After the swap `params` holds the outer parameters, and the second swap puts them back
        // when the children don't match.
        std::swap(match.params, params);
        if (end == segments.size() || matchRoutes(route.children, segments, end, match))
            return true;
        std::swap(match.params, params);
        match.routes.pop_back();
    }
    return false;
}

std::optional<Match> matchLocation(const RouteTable& table, const QString& location)
{
    const QStringList segments = segmentsOf(location);
    for (int branch = 0; branch < static_cast<int>(table.branches.size()); ++branch) {
        Match match{.branch = branch};
        if (matchRoutes(table.branches[branch].routes, segments, 0, match))
            return match;
    }
    return std::nullopt;
}

// The first redirect of the matched routes, outermost first.
std::optional<QString> redirectOf(const Match& match, const QString& location)
{
    for (const MatchedRoute& matched : match.routes) {
        if (!matched.route->redirect)
            continue;
        // An outer redirect also sees the parameters of the inner routes, as the whole location
        // has matched by now.
        if (auto target = matched.route->redirect(location, match.params))
            return target;
    }
    return std::nullopt;
}

ResolvedLocation stack(const Match& match, const QString& location)
{
    ResolvedLocation resolved{.location = location, .branch = match.branch};
    for (const MatchedRoute& matched : match.routes) {
        if (!matched.route->page)
            continue;
        Page page{*matched.route->page, std::nullopt};
        // The name must equal the table's ":settingItem" segment. Text that names no item leaves
        // the page without one.
        if (match.params.contains(QStringLiteral("settingItem")))
            page.settingItem = settingItemFromPathSegment(match.params.value(QStringLiteral("settingItem")));
        (matched.route->onRootNavigator ? resolved.rootPages : resolved.branchPages).push_back({page, matched.location});
    }
    return resolved;
}

ResolvedLocation failure(const QString& location, const QString& error)
{
    return ResolvedLocation{.location = location, .error = error};
}

}  // namespace

ResolvedLocation resolveLocation(const RouteTable& table, const QString& location)
{
    QString current = location;
    for (int redirects = 0;; ++redirects) {
        std::optional<QString> target = table.redirect ? table.redirect(current, {}) : std::nullopt;
        std::optional<Match> match;
        if (!target) {
            match = matchLocation(table, current);
            if (!match)
                return failure(current, QStringLiteral("no routes for location: ") + current);
            target = redirectOf(*match, current);
        }
        // A match has at least one route, so back() is valid. The innermost route needs a page;
        // outer ones without a page are just skipped in the stack.
        if (!target && !match->routes.back().route->page)
            return failure(current, QStringLiteral("no routes for location: ") + current);
        if (!target)
            return stack(*match, current);
        // With a limit of 5, five redirects are followed and a sixth fails, reporting the location
        // it started from.
        if (redirects == table.redirectLimit)
            return failure(current, QStringLiteral("too many redirects"));
        current = *target;
    }
}

}  // namespace kaliro::frame
