#pragma once

#include "app/frame/settings/views/switch_setting.h"

namespace kaliro {
class PreferenceStore;
}

namespace kaliro::frame {

// "Always ON": stores alwaysOn; the core controller reads it when the core next stops.
class AlwaysOnSetting final : public SwitchSetting {
    Q_OBJECT
public:
    explicit AlwaysOnSetting(PreferenceStore& prefs, QWidget* parent = nullptr);
};

}  // namespace kaliro::frame
