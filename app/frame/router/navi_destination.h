#pragma once

#include <QString>

#include <array>
#include <optional>

namespace kaliro::frame {

// The shell's five destinations, in navigation order; each is the root path of one
// branch of the route tables.
enum class NaviDestination { outbound, log, route, server, settings };

inline constexpr std::array kNaviDestinations{NaviDestination::outbound, NaviDestination::log,
    NaviDestination::route, NaviDestination::server, NaviDestination::settings};

QString naviDestinationPath(NaviDestination destination);
// "NaviDestination." followed by the value's name.
QString toString(NaviDestination destination);

// The first destination, in navigation order, whose path is a prefix of the location;
// none when no path is.
std::optional<NaviDestination> naviDestinationForLocation(const QString& location);

}  // namespace kaliro::frame
