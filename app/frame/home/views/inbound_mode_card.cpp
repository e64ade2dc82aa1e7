/*
 * Two chips for the inbound mode, tied to the proxy state in both directions: a press sends an
 * event to the controller, and the mode found in the state decides which chip is marked.
 */
#include "app/frame/home/views/inbound_mode_card.h"

#include "app/base/localization.h"
#include "app/base/state_part.h"
#include "app/base/views/choice_chip_row.h"

#include <QVBoxLayout>

namespace kaliro::frame {

using core_control::InboundModeChangedEvent;
using core_control::ProxyState;

InboundModeCard::InboundModeCard(core_control::ProxyStateController& controller, QWidget* parent) : Card(parent)
{
    addHeading(tr2(QStringLiteral("Inbound"), QStringLiteral("入站")));
    auto* chips = new ChoiceChipRow(this);
    m_tun = chips->addChip(QStringLiteral("TUN"), [&controller] { controller.add(InboundModeChangedEvent{InboundMode::tun}); });
    m_systemProxy = chips->addChip(tr2(QStringLiteral("System Proxy"), QStringLiteral("系统代理")),
                                   [&controller] { controller.add(InboundModeChangedEvent{InboundMode::systemProxy}); });
    body()->addWidget(chips);
    // The state is followed after both chips exist, because the callback uses both pointers.
    m_subscription = followPart<ProxyState, InboundMode>(
        controller.stateStream(), this, [](const ProxyState& state) { return state.inboundMode; },
        [this](const InboundMode& mode) {
            // Both chips are set for each mode, so the earlier choice loses its mark.
            m_tun->setSelected(mode == InboundMode::tun);
            m_systemProxy->setSelected(mode == InboundMode::systemProxy);
        });
}

}  // namespace kaliro::frame
