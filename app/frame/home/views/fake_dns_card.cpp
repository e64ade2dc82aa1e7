/*
 * A card with one switch that follows the proxy state and reports clicks to the controller. The
 * state drives both the switch position and whether the card is there at all. The controller is
 * captured by reference and must outlive the card.
 */
#include "app/frame/home/views/fake_dns_card.h"

#include "app/base/state_part.h"
#include "app/base/views/toggle_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kaliro::frame {
namespace {

struct FakeDnsPart {
    bool shown = false;
    bool enabled = false;
    bool operator==(const FakeDnsPart&) const = default;
};

}  // namespace

using core_control::ProxyState;

FakeDnsCard::FakeDnsCard(core_control::ProxyStateController& controller, QWidget* parent)
    : Card(parent), m_switch(new ToggleSwitch(this))
{
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Fake DNS"), this);
    label->setProperty("textStyle", QStringLiteral("cardTitle"));
    row->addWidget(label, 1);
    m_switch->setObjectName(QStringLiteral("fakeDnsSwitch"));
    m_switch->setAccessibleName(QStringLiteral("Fake DNS"));
    row->addWidget(m_switch);
    body()->addLayout(row);
    connect(m_switch, &ToggleSwitch::clicked, this,
            [&controller](bool checked) { controller.add(core_control::FakeDnsToggledEvent{checked}); });
    // Hidden before the state is followed; the other way round would undo a visibility set during
    // the subscription.
    setVisible(false);
    m_subscription = followPart<ProxyState, FakeDnsPart>(
        controller.stateStream(), this,
        [](const ProxyState& state) { return FakeDnsPart{state.inboundMode == InboundMode::tun, state.fakeDns}; },
        [this](const FakeDnsPart& part) {
            // The switch is set even while the card stays hidden, so it is right when the card
            // appears.
            m_switch->setChecked(part.enabled);
            setVisible(part.shown);
        });
}

}  // namespace kaliro::frame
