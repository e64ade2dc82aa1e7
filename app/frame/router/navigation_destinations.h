#pragma once

#include "app/frame/router/navi_destination.h"

#include <QString>

#include <vector>

namespace kaliro::frame {

// An icon of a navigation entry: a glyph of the icon font by name, or an image asset
// by its path.
struct NavigationIcon {
    enum class Kind { glyph, image };
    Kind kind = Kind::glyph;
    QString name;
    bool operator==(const NavigationIcon&) const = default;
};

struct NavigationEntry {
    NaviDestination destination;
    QString path;
    NavigationIcon icon;
    NavigationIcon selectedIcon;
    QString label;
    bool operator==(const NavigationEntry&) const = default;
};

// The five entries in navigation order, labelled in the current language: call it
// again after a language change.
std::vector<NavigationEntry> navigationDestinations();

}  // namespace kaliro::frame
