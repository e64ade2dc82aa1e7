#pragma once

#include "app/base/views/card.h"
#include "app/core_control/proxy_state/proxy_state_controller.h"
#include "app/store/dao/database_managers.h"

#include <QList>

#include <optional>

namespace kaliro {
class ChoiceChipRow;
}

namespace kaliro::routing {

// The routing mode in use, with a chip for each built-in mode and each stored custom
// mode. It follows a watch of the custom modes, so a mode added or deleted elsewhere
// shows at once.
class RoutingModeCard : public Card {
    Q_OBJECT
public:
    RoutingModeCard(core_control::ProxyStateController& controller, const store::CustomRouteModesTableManager& customModes,
                    QWidget* parent = nullptr);

private:
    void rebuild();

    core_control::ProxyStateController& m_controller;
    ChoiceChipRow* m_chips;
    QList<store::CustomRouteMode> m_customModes;
    std::optional<core_control::ProxyRoutingMode> m_mode;
    StreamSubscription m_subscription;
    store::Watch<store::CustomRouteMode> m_customModesWatch;
    StreamSubscription m_customModesSubscription;
};

}  // namespace kaliro::routing
