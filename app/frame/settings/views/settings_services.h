#pragma once

#include "app/frame/platform/package_info.h"
#include "app/frame/router/setting_item.h"
#include "app/frame/settings/log_sharing_consent.h"

#include <QFuture>

#include <functional>

class QWidget;

namespace kaliro {
struct LayoutModel;
class PageNavigator;
class PreferenceStore;
}

namespace kaliro::frame {

class AppRouter;
class StartOnBoot;
class UrlLauncher;

// Where a settings page stands.
struct SettingsPlace {
    // A route of its own (narrow window): the page has an app bar and a way back.
    bool standalone = false;
    // Standalone: the route's way back.
    std::function<void()> back;
    // The nearest navigator: the pages this one opens go there.
    PageNavigator* navigator = nullptr;
};

// A page made by another part of the program; null: a placeholder naming it.
using SettingsPageMaker = std::function<QWidget*(const SettingsPlace& place, QWidget* parent)>;
// A widget another part of the program makes for a page; null: the place stays empty.
using SettingsWidgetMaker = std::function<QWidget*(QWidget* parent)>;

// What the settings views are made from: the app-wide instances in the program,
// doubles in tests and in the screenshot tool.
struct SettingsServices {
    PreferenceStore& prefs;
    AppRouter& router;
    // The root navigator, above the shell (null before the root exists): the pages of
    // narrow windows open there.
    std::function<PageNavigator*()> rootNavigator;
    UrlLauncher& urls;
    StartOnBoot& startOnBoot;
    LogSharingConsent::SetLogSharing setLogSharing;
    std::function<QFuture<PackageInfo>()> packageInfo;
    // The General page's update tile.
    SettingsWidgetMaker autoUpdateTile = {};
    // The pages of the items built elsewhere.
    SettingsPageMaker accountPage = {};
    SettingsPageMaker advancedPage = {};
    SettingsPageMaker debugLogPage = {};
    // Told after the language or theme preference was stored: the root follows the
    // stored values and rebuilds the views. Empty: nobody follows.
    std::function<void()> appearanceChanged = {};
    // The root layout's width, for dialogs that open as pages in narrow windows; null:
    // always a dialog.
    LayoutModel* layoutModel = nullptr;
};

}  // namespace kaliro::frame
