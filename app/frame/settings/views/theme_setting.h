#pragma once

#include "app/frame/settings/views/choice_setting.h"

#include <functional>

namespace kaliro {
class PreferenceStore;
}

namespace kaliro::frame {

// "Theme": Light, Dark, System. A choice is stored in themeMode and then told
// (`stored`), so the root switches the whole window to it at once.
class ThemeSetting final : public ChoiceSetting {
    Q_OBJECT
public:
    ThemeSetting(PreferenceStore& prefs, std::function<void()> stored, QWidget* parent = nullptr);
};

}  // namespace kaliro::frame
