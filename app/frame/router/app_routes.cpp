/*
 * Builds the route tables, each once, on first use, as a function's static object. The wide and
 * narrow tables share their first four branches and the redirect of "/", and differ in the
 * settings branch: one split page inside the shell, or a list whose items open on the root
 * navigator.
 */
#include "app/frame/router/app_routes.h"

namespace kaliro::frame {

const RouteTable& emptyRoutes()
{
    static const RouteTable table;
    return table;
}

namespace {

Redirect redirectTo(const QString& target)
{
    // The target is captured by value, so the redirect stays valid after the argument is gone.
    return [target](const QString&, const RouteParams&) { return std::optional(target); };
}

// Only "/" is sent on; every other location stays.
std::optional<QString> rootToNode(const QString& location, const RouteParams&)
{
    if (location == QLatin1String("/"))
        return QStringLiteral("/node");
    return std::nullopt;
}

// An item nobody knows (a stale or mistyped link) shows the settings' first item.
std::optional<QString> unknownSettingItemToSettings(const QString&, const RouteParams& params)
{
    if (settingItemFromPathSegment(params.value(QStringLiteral("settingItem"))))
        return std::nullopt;
    // In the wide table this leads on to "/setting/account", since "/setting" is itself a redirect
    // there.
    return QStringLiteral("/setting");
}

Route page(const char* pattern, PageId id)
{
    return Route{.pattern = QString::fromLatin1(pattern), .page = id};
}

Route rootPage(const char* pattern, PageId id, std::vector<Route> children = {})
{
    return Route{.pattern = QString::fromLatin1(pattern), .page = id, .onRootNavigator = true,
        .children = std::move(children)};
}

// The position in this list is the branch index that router states use, so both tables need the
// same order for a branch to keep its pages when the table changes.
RouteTable withSettingsBranch(Branch settings)
{
    return RouteTable{
        .redirect = rootToNode,
        .branches = {
            Branch{{page("/node", PageId::nodesPage)}},
            Branch{{page("/log", PageId::logPage)}},
            Branch{{page("/route", PageId::routePage)}},
            Branch{{page("/server", PageId::serverManagementPage)}},
            std::move(settings),
        },
    };
}

}  // namespace

const RouteTable& wideRoutes()
{
    static const RouteTable table = withSettingsBranch(Branch{{
        Route{.pattern = QStringLiteral("/setting"), .redirect = redirectTo(QStringLiteral("/setting/account"))},
        Route{.pattern = QStringLiteral("/setting/:settingItem"), .page = PageId::settingsSplitPage,
            .redirect = unknownSettingItemToSettings},
    }});
    return table;
}

const RouteTable& narrowRoutes()
{
    // Child patterns have no leading slash and continue their parent's, so system-proxy is at
    // "/setting/advanced/system-proxy", a location the wide table lacks.
    static const RouteTable table = withSettingsBranch(Branch{{
        Route{.pattern = QStringLiteral("/setting"), .page = PageId::settingsListPage, .children = {
            rootPage("account", PageId::accountPage),
            rootPage("general", PageId::generalSettingsPage),
            rootPage("privacy", PageId::privacyPolicyPage),
            rootPage("contactUs", PageId::contactUsPage),
            rootPage("openSourceSoftwareNotice", PageId::openSourceNoticePage),
            rootPage("advanced", PageId::advancedSettingsPage, {rootPage("system-proxy", PageId::proxySharePage)}),
            rootPage("debugLog", PageId::debugLogPage),
        }},
    }});
    return table;
}

}  // namespace kaliro::frame
