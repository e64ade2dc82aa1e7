/*
 * Maps destinations to their root paths and text forms, and finds the destination a location
 * belongs to. The lookup reads its paths from the same function the navigation entries use, so a
 * path changed there changes both.
 */
#include "app/frame/router/navi_destination.h"

namespace kaliro::frame {

QString naviDestinationPath(NaviDestination destination)
{
    switch (destination) {
    case NaviDestination::outbound: return QStringLiteral("/node");
    case NaviDestination::log: return QStringLiteral("/log");
    case NaviDestination::route: return QStringLiteral("/route");
    case NaviDestination::server: return QStringLiteral("/server");
    case NaviDestination::settings: return QStringLiteral("/setting");
    }
    return {};
}

QString toString(NaviDestination destination)
{
    switch (destination) {
    case NaviDestination::outbound: return QStringLiteral("NaviDestination.outbound");
    case NaviDestination::log: return QStringLiteral("NaviDestination.log");
    case NaviDestination::route: return QStringLiteral("NaviDestination.route");
    case NaviDestination::server: return QStringLiteral("NaviDestination.server");
    case NaviDestination::settings: return QStringLiteral("NaviDestination.settings");
    }
    return {};
}

std::optional<NaviDestination> naviDestinationForLocation(const QString& location)
{
    for (const auto destination : kNaviDestinations) {
        // A plain text comparison, not one by segments: "/setting/advanced" gives settings. No
        // path is a prefix of another, so the order of the tries doesn't affect the result.
        if (location.startsWith(naviDestinationPath(destination)))
            return destination;
    }
    return std::nullopt;
}

}  // namespace kaliro::frame
