// Draws the settings list, the wide split page and every settings page this directory
// builds (General, language, privacy, contact, open-source notice, a licence as page and
// as dialog, the debug-log page off, on and uploading), offscreen, in English and Chinese, 480 and 1280 wide
// (the split page also at 520, the least a wide window leaves it beside the rail), light
// and dark, with preferences in a temporary directory, and writes them as PNGs.
// Usage: settings_screens <output directory>
#include "app/base/futures.h"
#include "app/base/preference_store.h"
#include "app/base/views/form_dialog.h"
#include "app/base/views/screenshot_tool.h"
#include "app/frame/platform/start_on_boot.h"
#include "app/frame/router/app_router.h"
#include "app/frame/router/route_config.h"
#include "app/frame/settings/open_source_notices.h"
#include "app/frame/settings/url_launcher.h"
#include "app/frame/settings/views/language_page.h"
#include "app/frame/settings/views/license_text_page.h"
#include "app/frame/settings/views/settings_list_page.h"
#include "app/frame/settings/views/settings_page_app_bar.h"
#include "app/frame/settings/views/settings_pages.h"
#include "app/frame/settings/views/settings_services.h"
#include "app/frame/settings/views/settings_split_page.h"
#include "app/frame/settings/views/show_license_text.h"
#include "app/logs/upload/log_upload_service.h"
#include "app/logs/views/debug_log_page.h"

#include <QDir>
#include <QFile>

#include <QTemporaryDir>

namespace kaliro::frame {
namespace {

// Nothing is opened or registered while the pictures are drawn.
class NoBrowser final : public UrlLauncher {
public:
    void openUrl(const QUrl&) override {}
};
class NoAutostart final : public StartOnBoot {
public:
    void setUp(const StartOnBootApp&) override {}
    bool isEnabled() override { return false; }
    void enable() override {}
    void disable() override {}
};
// The pages are drawn alone: what they push is dropped.
class NoNavigator final : public PageNavigator {
public:
    void pushPage(QWidget* page) override { delete page; }
    void removePage(QWidget*) override {}
};

int run(const QString& outDir)
{
    QTemporaryDir dir;
    PreferenceStore prefs = scratchPreferences(dir);
    RouteConfig routes;
    AppRouter router(routes);
    NoBrowser browser;
    NoAutostart autostart;
    NoNavigator navigator;
    SettingsServices services{prefs, router, [&navigator]() -> PageNavigator* { return &navigator; }, browser, autostart,
        [](bool) { return doneFuture(); },
        [] { return QtFuture::makeReadyFuture(PackageInfo{QStringLiteral("Kaliro"), QStringLiteral("kaliro"),
                 QStringLiteral("1.0.0"), QStringLiteral("1")}); }};
    services.debugLogPage = [&prefs](const SettingsPlace& place, QWidget* parent) -> QWidget* {
        return new logs::DebugLogPage(prefs, logs::DebugLogCore{[] { return doneFuture(); }, [] { return QString(); }},
            place.standalone ? settingsPageAppBar(settingItemTitle(SettingItem::debugLog), place.back, nullptr) : nullptr,
            parent);
    };
    const QString licence = loadLicenseText(openSourcePackages().front().licensePath);

    bool ok = true;
    using Make = std::function<std::unique_ptr<QWidget>()>;
    const auto shoot = [&](const QString& stem, const Make& make, std::initializer_list<int> widths, int height) {
        forEachLook({ThemeMode::light, ThemeMode::dark}, widths, [&](const ScreenLook& look) {
            prefs.setLanguage(look.language);
            std::unique_ptr<QWidget> widget = make();
            widget->resize(look.width, height);
            widget->show();
            settleBeforeGrab();
            ok &= savePicture(widget->grab(), QStringLiteral("%1/%2-%3.png").arg(outDir, stem, look.name()));
        });
    };
    const auto standalone = [&](SettingItem item) -> Make {
        return [&, item] {
            return std::unique_ptr<QWidget>(makeSettingsPage(services, item, SettingsPlace{true, [] {}, &navigator}, nullptr));
        };
    };

    shoot(QStringLiteral("list"), [&] { return std::make_unique<SettingsListPage>(services); }, {480}, 800);
    for (const SettingItem item : {SettingItem::account, SettingItem::general, SettingItem::privacyPolicy, SettingItem::contactUs,
             SettingItem::openSourceSoftwareNotice, SettingItem::debugLog})
        shoot(QStringLiteral("split-") + settingItemPathSegment(item),
            [&, item] { return std::make_unique<SettingsSplitPage>(services, item); }, {520, 1280}, 720);
    for (const SettingItem item : {SettingItem::general, SettingItem::privacyPolicy, SettingItem::contactUs,
             SettingItem::openSourceSoftwareNotice, SettingItem::debugLog})
        shoot(QStringLiteral("page-") + settingItemPathSegment(item), standalone(item), {480, 1280}, 800);
    // Rtt hides the latency note; on boot, always on and a stored language show the other states.
    prefs.setPingMode(PingMode::Rtt);
    prefs.setAlwaysOn(true);
    shoot(QStringLiteral("page-general-rtt"), standalone(SettingItem::general), {480}, 800);
    // The debug-log page switched on, and while an upload runs (it never ends here).
    prefs.setEnableDebugLog(true);
    shoot(QStringLiteral("page-debugLog-on"), standalone(SettingItem::debugLog), {480, 1280}, 800);
    const QString debugLogs = dir.filePath(QStringLiteral("debug_logs"));
    QDir().mkpath(debugLogs);
    QFile log(debugLogs + QStringLiteral("/core.log"));
    log.open(QIODevice::WriteOnly);
    log.write("ERR the core did not start\n");
    log.close();
    Completer<void> neverSent;
    logs::LogUploadEnvironment neverEnding;
    neverEnding.upload = [&neverSent](const logs::LogUploadRequest&) { return neverSent.future(); };
    logs::LogUploadService uploads(debugLogs, debugLogs, {QStringLiteral("https://backend.invalid/api/upload-logs"), "key", {}}, neverEnding);
    logs::DebugLogActions uploading;
    uploading.askDescription = [](QWidget*, const QString&) { return std::optional<QString>(QStringLiteral("no connection")); };
    uploading.uploadService = [&uploads]() -> logs::LogUploadService& { return uploads; };
    shoot(QStringLiteral("page-debugLog-uploading"), [&] {
        auto page = std::make_unique<logs::DebugLogPage>(prefs, logs::DebugLogCore{[] { return doneFuture(); }, [debugLogs] { return debugLogs; }},
            uploading, settingsPageAppBar(settingItemTitle(SettingItem::debugLog), [] {}, nullptr));
        page->uploadLogs();
        return page;
    }, {480, 1280}, 800);
    prefs.setEnableDebugLog(false);
    shoot(QStringLiteral("language"), [&] { return std::make_unique<LanguagePage>(prefs, navigator); }, {480, 1280}, 400);
    shoot(QStringLiteral("licence-page"), [&] { return std::make_unique<LicenseTextPage>(QStringLiteral("Qt"), licence, navigator); },
        {480}, 800);
    shoot(QStringLiteral("licence-dialog"), [&] { return std::make_unique<LicenseTextDialog>(QStringLiteral("Qt"), licence, nullptr); },
        {600}, 500);
    return ok ? 0 : 1;
}

}  // namespace
}  // namespace kaliro::frame

int main(int argc, char** argv)
{
    return kaliro::runScreenshotTool(argc, argv, "settings_screens", kaliro::frame::run);
}
