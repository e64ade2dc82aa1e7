#pragma once

#include "app/base/views/card.h"
#include "app/core_control/proxy_state/proxy_state_controller.h"

namespace kaliro {
class ToggleSwitch;
}

namespace kaliro::frame {

// The fake DNS switch; there only in the TUN mode.
class FakeDnsCard : public Card {
    Q_OBJECT
public:
    FakeDnsCard(core_control::ProxyStateController& controller, QWidget* parent = nullptr);

private:
    ToggleSwitch* m_switch;
    StreamSubscription m_subscription;
};

}  // namespace kaliro::frame
