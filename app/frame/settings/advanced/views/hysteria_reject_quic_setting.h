#pragma once

#include "app/frame/settings/advanced/views/toggle_setting.h"

namespace kaliro::frame {

class AdvancedSettings;

// Rejecting QUIC traffic routed to Hysteria nodes.
class HysteriaRejectQuicSetting final : public ToggleSetting {
    Q_OBJECT
public:
    explicit HysteriaRejectQuicSetting(AdvancedSettings& settings, QWidget* parent = nullptr);
};

}  // namespace kaliro::frame
