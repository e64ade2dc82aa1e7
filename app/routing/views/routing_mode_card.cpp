/*
 * Shows the routing modes as a row of chips and sends the user's pick to the proxy state
 * controller. Two subscriptions feed it, one with the mode in use and one with the stored custom
 * modes; each saves its value in a member and has rebuild() make the row anew from both. A click
 * just adds an event to the controller, so the selection moves when the changed state comes back
 * through the stream.
 */
#include "app/routing/views/routing_mode_card.h"

#include "app/base/app_logger.h"
#include "app/base/localization.h"
#include "app/base/state_part.h"
#include "app/base/views/choice_chip_row.h"
#include "app/routing/rules/routing_display_names.h"
#include "app/store/row_values.h"

#include <QVBoxLayout>

namespace kaliro::routing {
namespace {

using core_control::ProxyRoutingMode;
using core_control::ProxyState;

QString builtInTooltip(DefaultRouteMode mode)
{
    switch (mode) {
    case DefaultRouteMode::white:
        return tr2(QStringLiteral("All domains/IPs of China mainland go direct, others go proxy"),
                   QStringLiteral("中国大陆的域名/IP使用直连，其他均使用代理"));
    case DefaultRouteMode::proxyAll:
        return tr2(QStringLiteral("All non-private domains/IPs go proxy"), QStringLiteral("除私有地址外所有域名/IP均使用代理"));
    case DefaultRouteMode::black: break;
    }
    return {};
}

// An empty optional matches no mode, and get_if gives null while the variant holds a custom mode,
// so no built-in chip is selected then.
bool isBuiltIn(const std::optional<ProxyRoutingMode>& current, DefaultRouteMode mode)
{
    const auto* builtIn = current ? std::get_if<DefaultRouteMode>(&*current) : nullptr;
    return builtIn && *builtIn == mode;
}

// Custom modes are matched by name alone, so a row still counts as the current one when its other
// fields differ.
bool isCustom(const std::optional<ProxyRoutingMode>& current, const QString& name)
{
    const auto* custom = current ? std::get_if<store::CustomRouteMode>(&*current) : nullptr;
    return custom && custom->name == name;
}

}  // namespace

RoutingModeCard::RoutingModeCard(core_control::ProxyStateController& controller,
                                 const store::CustomRouteModesTableManager& customModes, QWidget* parent)
    : Card(parent), m_controller(controller), m_customModesWatch(customModes.watch())
{
    addHeading(tr2(QStringLiteral("Routing"), QStringLiteral("路由")));
    body()->addSpacing(-3);  // the title and the chips stand 5 apart
    // The row must exist before the subscriptions are made, as their callbacks call rebuild(),
    // which clears it.
    m_chips = new ChoiceChipRow(this);
    body()->addWidget(m_chips);

    m_subscription = followPart<ProxyState, std::optional<ProxyRoutingMode>>(
        controller.stateStream(), this, [](const ProxyState& state) { return state.routingMode; },
        [this](const std::optional<ProxyRoutingMode>& mode) {
            m_mode = mode;
            rebuild();
        });

    m_customModesSubscription = m_customModesWatch.subscribe(
        this,
        [this](const QList<store::CustomRouteMode>& modes) {
            // Empty after empty leaves the row as it is; empty after a filled list goes on, to
            // remove the old chips.
            if (modes.isEmpty() && m_customModes.isEmpty())
                return;
            m_customModes = modes;
            rebuild();
        },
        [](const store::StoreError& error) { appLogger().error(QStringLiteral("cannot get custom route modes"), error.message()); });
}

void RoutingModeCard::rebuild()
{
    m_chips->clear();
    const Language language = currentLocalizations().value_or(AppLocalizations{}).language;
    for (const DefaultRouteMode mode : {DefaultRouteMode::black, DefaultRouteMode::white, DefaultRouteMode::proxyAll}) {
        ChoiceChip* chip = m_chips->addChip(defaultRouteModeLabel(mode, language), [this, mode] {
            m_controller.add(core_control::RoutingModeChangedEvent{mode});
        });
        chip->setToolTip(builtInTooltip(mode));
        chip->setSelected(isBuiltIn(m_mode, mode));
    }
    for (const store::CustomRouteMode& row : m_customModes) {
        // The row is captured by value, because m_customModes is replaced by the next list and a
        // reference into it would dangle.
        ChoiceChip* chip = m_chips->addChip(row.name, [this, row] { m_controller.add(core_control::RoutingModeChangedEvent{row}); });
        chip->setSelected(isCustom(m_mode, row.name));
    }
}

}  // namespace kaliro::routing
