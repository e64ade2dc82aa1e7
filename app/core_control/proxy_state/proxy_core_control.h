/*
 * Puts two narrow interfaces between ProxyStateController and the rest of the application, one for
 * commands to the core and one for stored data, so that it can run against other implementations.
 * CoreControllerControl forwards each command to a CoreController and returns that controller's
 * future. The outcome of a command is reported through its future, while status changes arrive
 * through a subscribed callback.
 */
#pragma once

#include "app/core_control/controller/core_controller.h"
#include "app/store/rows.h"

#include "zuel/selector.pb.h"

#include <QFuture>

namespace kaliro::core_control {

// What ProxyStateController asks of the core controller. Each change is applied to
// a connected core and does nothing to a core that is not connected.
class ProxyCoreControl {
public:
    virtual ~ProxyCoreControl() = default;
    virtual QFuture<void> start() = 0;
    virtual QFuture<void> stop() = 0;
    // The caller has to keep the returned subscription; ProxyStateController holds it as a member.
    [[nodiscard]] virtual StreamSubscription subscribeStatus(QObject* context, std::function<void(ZuelStatus)> onStatus) = 0;
    virtual QFuture<void> applyInboundMode() = 0;
    virtual QFuture<void> setFakeDns(bool enable) = 0;
    // oldMode is empty when the mode being left is not known, as when a stored custom mode has not
    // been read yet.
    virtual QFuture<void> changeRoutingMode(const std::optional<RoutingMode>& oldMode, const RoutingMode& newMode) = 0;
    // Replaces the selector as a whole, whereas the next two calls serve a change of only its
    // balance strategy or its filter.
    virtual QFuture<void> changeSelector(const zuel::SelectorConfig& selector) = 0;
    virtual QFuture<void> updateSelectorBalancer(const QString& tag, zuel::BalanceStrategy strategy) = 0;
    virtual QFuture<void> updateSelectorFilter(const zuel::SelectorConfig& selector) = 0;
};

// The application's: the core controller itself.
class CoreControllerControl : public ProxyCoreControl {
public:
    // Keeps only a reference, so the controller must outlive this object.
    explicit CoreControllerControl(CoreController& controller) : m_controller(controller) {}
    QFuture<void> start() override { return m_controller.start(); }
    QFuture<void> stop() override { return m_controller.stop(); }
    StreamSubscription subscribeStatus(QObject* context, std::function<void(ZuelStatus)> onStatus) override
    {
        return m_controller.statusStream().subscribe(context, [onStatus = std::move(onStatus)](const ZuelStatus& status) { onStatus(status); });
    }
    QFuture<void> applyInboundMode() override { return m_controller.applyInboundMode(); }
    QFuture<void> setFakeDns(bool enable) override { return m_controller.setFakeDns(enable); }
    QFuture<void> changeRoutingMode(const std::optional<RoutingMode>& oldMode, const RoutingMode& newMode) override
    {
        return m_controller.changeRoutingMode(oldMode, newMode);
    }
    QFuture<void> changeSelector(const zuel::SelectorConfig& selector) override { return m_controller.changeSelector(selector); }
    QFuture<void> updateSelectorBalancer(const QString& tag, zuel::BalanceStrategy strategy) override
    {
        return m_controller.updateSelectorBalancer(tag, strategy);
    }
    QFuture<void> updateSelectorFilter(const zuel::SelectorConfig& selector) override
    {
        return m_controller.updateSelectorFilter(selector);
    }

private:
    CoreController& m_controller;
};

// What ProxyStateController reads from the store.
class ProxyStateStore {
public:
    virtual ~ProxyStateStore() = default;
    // An empty optional means that there is no mode of this name; a read that fails shows up as a
    // failed future.
    virtual QFuture<std::optional<store::CustomRouteMode>> customRouteMode(const QString& name) = 0;
    // The stored proxy selector "代理" with its filter, or none.
    virtual QFuture<std::optional<zuel::SelectorConfig>> proxySelectorConfig() = 0;
};

}  // namespace kaliro::core_control
