#pragma once

#include "app/frame/platform/start_on_boot.h"

#include <QString>

#include <optional>

namespace kaliro {
class PreferenceStore;
}

namespace kaliro::frame {

// The General page's start-on-boot switch: stores `value` in startOnBoot, then
// registers (true) or unregisters (false) the program. When the registration fails the
// stored value goes back to what it was and the failure is logged; the result is then
// the text to show. None: done.
std::optional<QString> changeStartOnBoot(PreferenceStore& prefs, StartOnBoot& facility, bool value);

}  // namespace kaliro::frame
