/*
 * Catches any std::exception from the start-on-boot facility and logs it, so the caller's sequence
 * goes on.
 */
#include "app/frame/startup/launch_at_startup.h"

#include "app/base/app_logger.h"
#include "app/base/preference_store.h"

namespace kaliro::frame {

void setUpLaunchAtStartup(StartOnBoot& facility, const PackageInfo& package, const QString& executable,
                          const PreferenceStore& prefs)
{
    try {
        facility.setUp({package.appName.toStdString(), executable.toStdString(), package.packageName.toStdString()});
        // Follows setUp, which tells the facility which program is meant; with the preference off,
        // isEnabled is not even asked.
        if (prefs.startOnBoot() && !facility.isEnabled())
            facility.enable();
    } catch (const std::exception& error) {
        appLogger().error(QStringLiteral("Error setting up launch at startup"), error);
    }
}

}  // namespace kaliro::frame
