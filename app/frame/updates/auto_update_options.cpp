/*
 * Fills in the self-update's settings for the running program, with the real clock, timer and
 * installer launcher in the places that tests replace.
 */
#include "app/frame/updates/auto_update_options.h"

#include "app/frame/updates/release_feed.h"

#include <QDateTime>

namespace kaliro::frame {

AutoUpdateOptions AutoUpdateOptions::forThisProgram(std::function<void()> exitApp)
{
    AutoUpdateOptions options;
    // The host and the path are joined as they stand; no slash is put between them.
    options.feedUrl = QStringLiteral(KALIRO_RELEASE_FEED_HOST) + QLatin1String(ReleaseFeed::kReleasesPath);
    options.requireHttps = true;
#ifdef Q_OS_WIN
    options.downloadInstallers = true;
#endif
    options.now = [] { return QDateTime::currentMSecsSinceEpoch(); };
    options.makeTimer = [] { return std::make_unique<QtSingleShotTimer>(); };
    options.launcher = platformInstallerLauncher(KALIRO_INSTALLER_PUBLISHER);
    options.exitApp = std::move(exitApp);
    return options;
}

}  // namespace kaliro::frame
