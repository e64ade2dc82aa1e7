#pragma once

#include "app/frame/settings/views/choice_setting.h"

namespace kaliro {
class PreferenceStore;
}

namespace kaliro::frame {

// "Theme": Light, Dark, System. A choice is stored in themeMode and the root switches
// the whole window to it at once.
class ThemeSetting final : public ChoiceSetting {
    Q_OBJECT
public:
    explicit ThemeSetting(PreferenceStore& prefs, QWidget* parent = nullptr);
};

}  // namespace kaliro::frame
