/*
 * Supplies the text forms, the rule scan and the comparison that go with ProxyState. The
 * comparison decides what views get to see: ProxyStateController drops a new state that equals its
 * current one, so a field left out of it could change without being published.
 */
#include "app/core_control/proxy_state/proxy_state.h"

#include "app/store/row_values.h"

namespace kaliro::core_control {

QString inboundModeText(InboundMode mode)
{
    switch (mode) {
    case InboundMode::tun: return QStringLiteral("InboundMode.tun");
    case InboundMode::systemProxy: return QStringLiteral("InboundMode.systemProxy");
    case InboundMode::wfp: return QStringLiteral("InboundMode.wfp");
    }
    // Reached only by a value outside the enumeration; the result is then a null string.
    return {};
}

QString proxySelectorModeText(ProxySelectorMode mode)
{
    // The text says "auto", which as a C++ keyword cannot be the enumerator's name.
    return mode == ProxySelectorMode::automatic ? QStringLiteral("ProxySelectorMode.auto")
                                                : QStringLiteral("ProxySelectorMode.manual");
}

QString manualNodeSelectionModeText(ProxySelectorManualNodeSelectionMode mode)
{
    return mode == ProxySelectorManualNodeSelectionMode::single
               ? QStringLiteral("ProxySelectorManualNodeSelectionMode.single")
               : QStringLiteral("ProxySelectorManualNodeSelectionMode.multiple");
}

bool usesProxySelector(const store::CustomRouteMode& mode)
{
    // Needs a mode whose routerConfig is set. One matching rule is enough, and a mode without
    // rules gives false.
    for (const zuel::RuleConfig& rule : mode.routerConfig->rules())
        if (rule.selectortag() == "代理")
            return true;
    return false;
}

bool operator==(const ProxyState& a, const ProxyState& b)
{
    // Messages are compared by their serialized bytes. Two absent selectors are equal, but an
    // absent one differs from a present, empty one.
    const auto sameSelector = [](const std::optional<zuel::SelectorConfig>& x, const std::optional<zuel::SelectorConfig>& y) {
        if (x.has_value() != y.has_value())
            return false;
        return !x || x->SerializeAsString() == y->SerializeAsString();
    };
    return a.status == b.status && a.routingMode == b.routingMode && a.usesProxySelector == b.usesProxySelector &&
           a.proxySelectorMode == b.proxySelectorMode && a.manualSettings == b.manualSettings &&
           sameSelector(a.autoSelectorConfig, b.autoSelectorConfig) && a.inboundMode == b.inboundMode && a.fakeDns == b.fakeDns;
}

}  // namespace kaliro::core_control
