#pragma once

#include "app/base/single_shot_timer.h"
#include "app/frame/updates/installer_launcher.h"

#include <QString>

#include <functional>
#include <memory>

namespace kaliro::frame {

// What the update service takes from the world around it; tests replace each part.
struct AutoUpdateOptions {
    // The whole URL of the release list.
    QString feedUrl;
    // Neither the list nor an installer is taken over anything but HTTPS.
    bool requireHttps = true;
    // Whether installers are downloaded and offered. Off where they cannot run (every
    // platform but Windows): a newer release is then only announced.
    bool downloadInstallers = false;
    // Wall-clock milliseconds since the epoch.
    std::function<qint64()> now;
    // The daily timer.
    std::function<std::unique_ptr<SingleShotTimer>()> makeTimer;
    std::shared_ptr<InstallerLauncher> launcher;
    // Ends the program once the installer runs.
    std::function<void()> exitApp;

    // The program's: the build's feed host (CMake cache variable
    // KALIRO_RELEASE_FEED_HOST) and installer publisher (KALIRO_INSTALLER_PUBLISHER),
    // HTTPS, the system clock, a QTimer, this platform's launcher, downloads on Windows.
    static AutoUpdateOptions forThisProgram(std::function<void()> exitApp);
};

}  // namespace kaliro::frame
