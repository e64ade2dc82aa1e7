#pragma once

#include "app/base/views/card.h"
#include "app/core_control/proxy_state/proxy_state_controller.h"

namespace kaliro {
class ChoiceChip;
}

namespace kaliro::frame {

// The inbound mode: TUN or the system proxy (no chip is selected in the WFP mode).
class InboundModeCard : public Card {
    Q_OBJECT
public:
    InboundModeCard(core_control::ProxyStateController& controller, QWidget* parent = nullptr);

private:
    ChoiceChip* m_tun;
    ChoiceChip* m_systemProxy;
    StreamSubscription m_subscription;
};

}  // namespace kaliro::frame
