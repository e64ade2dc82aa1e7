#pragma once

#include "app/frame/platform/package_info.h"
#include "app/frame/platform/start_on_boot.h"

namespace kaliro {
class PreferenceStore;
}

namespace kaliro::frame {

// Registers the program with the start-on-boot facility and, when the preference
// startOnBoot is set, enables start-on-boot unless it is already enabled. Nothing is
// disabled here (the settings page does that). Never fails: a failure is logged as
// "Error setting up launch at startup".
void setUpLaunchAtStartup(StartOnBoot& facility, const PackageInfo& package, const QString& executable,
                          const PreferenceStore& prefs);

}  // namespace kaliro::frame
