/*
 * Builds the shell's navigation entries, pairing each destination with its path, its two icons and
 * a label. The labels are looked up while the list is built and stay as they are in a list already
 * returned.
 */
#include "app/frame/router/navigation_destinations.h"

#include "app/base/localization.h"

namespace kaliro::frame {
namespace {

// Takes the path from the destination, so an entry can't lead somewhere else than its
// destination's root.
NavigationEntry entry(NaviDestination destination, NavigationIcon icon, NavigationIcon selectedIcon, QString label)
{
    return {destination, naviDestinationPath(destination), std::move(icon), std::move(selectedIcon), std::move(label)};
}

NavigationIcon glyph(const char* name)
{
    return {NavigationIcon::Kind::glyph, QString::fromLatin1(name)};
}

NavigationIcon image(const char* path)
{
    return {NavigationIcon::Kind::image, QString::fromLatin1(path)};
}

}  // namespace

std::vector<NavigationEntry> navigationDestinations()
{
    // Keep the order of kNaviDestinations, since both lists are read by the same index.
    return {
        entry(NaviDestination::outbound, glyph("hub_outlined"), glyph("hub"), tr2("Node", "节点")),
        entry(NaviDestination::log, image("assets/icons/log_outline.png"), image("assets/icons/log_fill.png"),
            tr2("Log", "日志")),
        entry(NaviDestination::route, glyph("alt_route_outlined"), glyph("alt_route"), tr2("Routing", "路由")),
        entry(NaviDestination::server, glyph("dns_outlined"), glyph("dns"), tr2("Server", "服务器")),
        entry(NaviDestination::settings, glyph("settings_outlined"), glyph("settings"), tr2("Settings", "设置")),
    };
}

}  // namespace kaliro::frame
