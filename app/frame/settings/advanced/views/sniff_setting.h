#pragma once

#include "app/frame/settings/advanced/views/menu_setting.h"

namespace kaliro::frame {

class AdvancedSettings;

// Traffic sniffing: always, only when a connection carries no domain, or never.
class SniffSetting final : public MenuSetting {
    Q_OBJECT
public:
    explicit SniffSetting(AdvancedSettings& settings, QWidget* parent = nullptr);
};

}  // namespace kaliro::frame
