// Draws the self-update's settings tile in its states (idle, checking, downloading, a
// newer release, a failed check, long texts) and the install prompt over a page,
// offscreen, in English and Chinese, 480 and 1280 wide, light and dark, against a
// feed and installer served on loopback, and writes them as PNGs.
// Usage: update_screens <output directory>
#include "app/base/app_directories.h"
#include "app/base/error.h"
#include "app/base/futures.h"
#include "app/base/preference_store.h"
#include "app/base/views/screenshot_tool.h"
#include "app/core_control/api_client/core_client.h"
#include "app/core_control/downloads/file_downloader.h"
#include "app/frame/updates/auto_update_service.h"
#include "app/frame/updates/tests/feed_server.h"
#include "app/frame/updates/tests/no_core_handlers.h"
#include "app/frame/updates/views/auto_update_tile.h"
#include "app/frame/updates/views/install_update_dialog.h"

#include <QCoreApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace kaliro::frame {
namespace {

using testing::FeedServer;
using testing::NoCoreHandlers;

// Fills the launcher option without ever running anything, so drawing the screens cannot start an
// installer.
class NoLauncher : public InstallerLauncher {
public:
    void start(const std::string&) override {}
};

QString feedOf(const QString& tag)
{
    return QStringLiteral(R"([{"tag_name": "%1", "assets": [{"name": "KaliroInstaller.exe",
        "browser_download_url": "{installer}", "digest": "sha256:{sha256}"}]}])").arg(tag);
}

// A settings page holding the tile, as the general page shows it.
std::unique_ptr<QWidget> pageWith(AutoUpdateService& service, int width, AutoUpdateTile*& tile)
{
    // The page owns the tile as its Qt parent; `tile` only points at it and is valid as long as
    // the returned page lives.
    auto page = std::make_unique<QWidget>();
    page->setObjectName(QStringLiteral("appRoot"));
    page->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(page.get());
    column->setContentsMargins(0, 8, 8, 0);
    tile = new AutoUpdateTile(service, {}, page.get());
    column->addWidget(tile);
    column->addStretch(1);
    // The height is the same for every state; the stretch below the tile takes up what it leaves,
    // so the tile stays at the top.
    page->resize(width, 240);
    page->show();
    return page;
}

// The prompt centred over the dimmed page, as it opens over the window.
QPixmap withPrompt(QWidget& page, const QString& version)
{
    // The dialog is shown without exec(), which would block here, and is grabbed on its own; the
    // two pictures are then put together by painting.
    InstallUpdateDialog dialog(installUpdatePromptTexts(version));
    // Leaves at least 32 pixels of the page's width free: on a 480 wide page the dialog gets at
    // most 448. The height is asked for that width, because the wrapped message needs more lines
    // when the dialog is narrowed.
    const int width = std::min(dialog.sizeHint().width(), page.width() - 32);
    dialog.resize(width, dialog.hasHeightForWidth() ? dialog.heightForWidth(width) : dialog.sizeHint().height());
    dialog.show();
    settleBeforeGrab(100);
    QPixmap picture = page.grab();
    QPainter painter(&picture);
    // Painted before the prompt, so the shade darkens the page alone.
    painter.fillRect(picture.rect(), QColor(0, 0, 0, 80));
    const QPixmap prompt = dialog.grab();
    painter.drawPixmap((picture.width() - prompt.width()) / 2, (picture.height() - prompt.height()) / 2, prompt);
    return picture;
}

// Returns 0 when every picture was saved and 1 when at least one was not. The server and the
// downloader are shared by all pictures, while preferences, service and page are made anew for
// each.
int run(const QString& outDir)
{
    // Set first, because Qt derives standard paths and settings locations from these names.
    QCoreApplication::setOrganizationName(QStringLiteral("Kaliro"));
    QCoreApplication::setApplicationName(QStringLiteral("Kaliro"));
    QTemporaryDir dir;
    // Keeps the cached files of the run in the temporary directory, which is removed when run()
    // ends.
    setAppCacheDirOverride(dir.filePath(QStringLiteral("cache")));
    FeedServer server;
    NoCoreHandlers handlers;
    core_control::CoreClient coreClient;
    core_control::FileDownloader downloader(handlers, coreClient);
    bool ok = true;

    forEachLook({ThemeMode::light, ThemeMode::dark}, {480, 1280}, [&](const ScreenLook& look) {
        const int width = look.width;
        const QString suffix = look.name();
        using Bring = std::function<void(AutoUpdateService&, AutoUpdateTile&)>;
        // Takes one picture: makes a service, lets it come to rest, has `bring` put it into the
        // wanted state, grabs the page and then lets held requests go. `state` names the
        // preferences file and the picture, and one starting with "prompt" also gets the dialog.
        const auto shoot = [&](const QString& state, bool downloads, const Bring& bring) {
            PreferenceStore prefs(std::make_shared<PreferencesFile>(dir.filePath(state + QStringLiteral(".json")), QJsonObject()));
            AutoUpdateOptions options;
            options.feedUrl = server.feedUrl();
            options.requireHttps = false;
            options.downloadInstallers = downloads;
            options.now = [] { return QDateTime::currentMSecsSinceEpoch(); };
            options.makeTimer = [] { return std::make_unique<QtSingleShotTimer>(); };
            options.launcher = std::make_shared<NoLauncher>();
            // Empties the feed left by the previous state before the service exists, so a check
            // running right after construction finds no release.
            server.setFeed(QStringLiteral("[]"));
            AutoUpdateService service(QStringLiteral("1.4.2"), downloader, prefs, options);
            waitUntil([&] { return !service.state().checking; });
            AutoUpdateTile* tile = nullptr;
            std::unique_ptr<QWidget> page = pageWith(service, width, tile);
            bring(service, *tile);
            settleBeforeGrab(150);
            // A very long version shows how the prompt copes with text that has to wrap.
            const QString promptVersion = state == QStringLiteral("prompt-long") ? QStringLiteral("2026.1216.1234567890.42")
                                                                                : QStringLiteral("1.5.0");
            // The picture is saved whatever `ok` already holds, so one failed save does not keep
            // the later ones from being written, but still decides the exit code.
            ok &= savePicture(state.startsWith(QStringLiteral("prompt")) ? withPrompt(*page, promptVersion) : page->grab(),
                              QStringLiteral("%1/tile-%2-%3.png").arg(outDir, state, suffix));
            // Answers what "checking" or "downloading" held back. Without it the held check could
            // not finish, and the wait below is there so the service is not destroyed in the
            // middle of one.
            server.release();
            waitUntil([&] { return !service.state().checking; });
        };
        // Builds the step for states that follow a finished check. The feed and the status are
        // captured by value, because the returned function runs after this call's arguments are
        // gone.
        const auto checkFinds = [&](const QString& feed, int status) {
            return [&server, feed, status](AutoUpdateService& service, AutoUpdateTile& tile) {
                server.setFeed(feed, status);
                // Takes the same way as a click on the tile's button, which is connected to this
                // method.
                tile.state().checkAndUpdate();
                waitUntil([&] { return !service.state().checking; });
            };
        };
        shoot(QStringLiteral("idle"), true, [](AutoUpdateService&, AutoUpdateTile&) {});
        shoot(QStringLiteral("checking"), true, [&](AutoUpdateService&, AutoUpdateTile& tile) {
            // Held before the check starts, so it gets no answer and the picture catches the tile
            // while it is still checking.
            server.holdFeed();
            tile.state().checkAndUpdate();
        });
        shoot(QStringLiteral("downloading"), true, [&](AutoUpdateService& service, AutoUpdateTile&) {
            server.setFeed(feedOf(QStringLiteral("v1.5.0")));
            server.holdInstaller();
            // The server lives through all looks and its count goes on rising, so the wait is for
            // one more than before: after 3 earlier requests, it ends at the 4th.
            const int before = server.installerRequests;
            service.checkAndUpdate();
            waitUntil([&] { return server.installerRequests > before; });
        });
        // With installer downloads off, the check ends at the release it found, rather than going
        // on to fetch the installer.
        shoot(QStringLiteral("new-version"), false, checkFinds(feedOf(QStringLiteral("v1.5.0")), 200));
        shoot(QStringLiteral("long-version"), false, checkFinds(feedOf(QStringLiteral("v2026.1216.1234567890.42")), 200));
        // The two failures differ in kind: here the server refuses with a 403, while the next one
        // answers 200 with a body that is not JSON.
        shoot(QStringLiteral("failure"), true, checkFinds(QStringLiteral("[]"), 403));
        shoot(QStringLiteral("failure-long"), true, checkFinds(QStringLiteral("<html>rate limited</html>"), 200));
        shoot(QStringLiteral("prompt"), true, [](AutoUpdateService&, AutoUpdateTile&) {});
        shoot(QStringLiteral("prompt-long"), true, [](AutoUpdateService&, AutoUpdateTile&) {});
    });
    return ok ? 0 : 1;
}

}  // namespace
}  // namespace kaliro::frame

int main(int argc, char** argv)
{
    return kaliro::runScreenshotTool(argc, argv, "update_screens", kaliro::frame::run);
}
