#pragma once

#include "app/frame/settings/advanced/views/toggle_setting.h"

namespace kaliro::frame {

class AdvancedSettings;

// Retrying a failed direct connection through a node.
class FallbackToProxySetting final : public ToggleSetting {
    Q_OBJECT
public:
    explicit FallbackToProxySetting(AdvancedSettings& settings, QWidget* parent = nullptr);
};

}  // namespace kaliro::frame
