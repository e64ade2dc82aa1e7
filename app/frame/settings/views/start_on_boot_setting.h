#pragma once

#include "app/frame/settings/views/switch_setting.h"

namespace kaliro {
class PreferenceStore;
}

namespace kaliro::frame {

class StartOnBoot;

// "Start on Boot": the switch starts from startOnBoot; a toggle stores it and registers
// or unregisters the program. A failed registration turns the switch and the stored
// value back and shows why.
class StartOnBootSetting final : public SwitchSetting {
    Q_OBJECT
public:
    StartOnBootSetting(PreferenceStore& prefs, StartOnBoot& facility, QWidget* parent = nullptr);
};

}  // namespace kaliro::frame
