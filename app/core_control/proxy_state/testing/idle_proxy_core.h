#pragma once

#include "app/base/futures.h"
#include "app/core_control/proxy_state/proxy_core_control.h"
#include "app/core_control/proxy_state/proxy_state_controller.h"

namespace kaliro::core_control::testing {

// A core that is never running, for the screenshot tools: every change is taken and
// nothing happens.
class IdleCore : public ProxyCoreControl {
public:
    QFuture<void> start() override { return doneFuture(); }
    QFuture<void> stop() override { return doneFuture(); }
    StreamSubscription subscribeStatus(QObject*, std::function<void(ZuelStatus)>) override { return {}; }
    QFuture<void> applyInboundMode() override { return doneFuture(); }
    QFuture<void> setFakeDns(bool) override { return doneFuture(); }
    QFuture<void> changeRoutingMode(const std::optional<RoutingMode>&, const RoutingMode&) override { return doneFuture(); }
    QFuture<void> changeSelector(const zuel::SelectorConfig&) override { return doneFuture(); }
    QFuture<void> updateSelectorBalancer(const QString&, zuel::BalanceStrategy) override { return doneFuture(); }
    QFuture<void> updateSelectorFilter(const zuel::SelectorConfig&) override { return doneFuture(); }
};

// The proxy state's reads answered from memory: no custom mode, the given proxy selector.
class SampleStateStore : public ProxyStateStore {
public:
    explicit SampleStateStore(zuel::SelectorConfig proxy = {}) : m_proxy(std::move(proxy)) {}
    QFuture<std::optional<store::CustomRouteMode>> customRouteMode(const QString&) override
    {
        return QtFuture::makeReadyFuture(std::optional<store::CustomRouteMode>());
    }
    QFuture<std::optional<zuel::SelectorConfig>> proxySelectorConfig() override
    {
        return QtFuture::makeReadyFuture(std::optional(m_proxy));
    }

private:
    zuel::SelectorConfig m_proxy;
};

}  // namespace kaliro::core_control::testing
