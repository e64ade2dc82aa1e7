/*
 * Turns the user's choices into a new ProxyState, a stored preference and a request to the core.
 * Handlers that change the state copy m_state, edit the copy and hand it to emitState(), which
 * publishes it if it differs. The constructor fills the state from the preferences, and the load
 * handler then adds what needs a database read or the core's status. A choice is not rolled back
 * when the core fails to apply it: state and preference keep the new value.
 */
#include "app/core_control/proxy_state/proxy_state_controller.h"

#include "app/core_control/config/outbound_sections.h"
#include "app/core_control/controller/start_failure.h"
#include "app/base/app_logger.h"
#include "app/base/futures.h"
#include "app/base/localization.h"
#include "app/base/notifier.h"
#include "app/base/report_error.h"
#include "app/store/row_values.h"

#include <QtConcurrent/QtConcurrentRun>

namespace kaliro::core_control {

namespace {

// Must stay the same text as the tag that usesProxySelector() looks for in the rules.
const QString kProxySelectorTag = QStringLiteral("代理");

// Nothing is shown before the first frame, when no language is known yet.
void show(const QString& english, const QString& chinese)
{
    if (currentLocalizations())
        showSnackbar(tr2(english, chinese), 4s);
}

// Reduces a mode to what the preferences and the core controller take: a built-in mode as it is, a
// custom one by its name alone.
RoutingMode storedForm(const ProxyRoutingMode& mode)
{
    if (const auto* builtIn = std::get_if<DefaultRouteMode>(&mode))
        return *builtIn;
    return std::get<store::CustomRouteMode>(mode).name;
}

}  // namespace

QFuture<std::optional<zuel::SelectorConfig>> DatabaseProxyStateStore::proxySelectorConfig()
{
    // Runs on a pool thread. The lambda holds its own shared_ptr, so the reader lives until the
    // load ends even if this store is gone by then.
    return QtConcurrent::run([reader = m_reader] { return loadSelectorConfig(*reader, kProxySelectorTag); });
}

ProxyStateController::ProxyStateController(PreferenceStore& prefs, ProxyCoreControl& core, ProxyStateStore& store, QObject* parent)
    : QObject(parent), m_prefs(prefs), m_core(core), m_store(store)
{
    const RoutingMode routingMode = m_prefs.routingMode();
    // A stored custom mode is known here only by name, so both fields stay empty until the load
    // handler has read its row. For a built-in mode the proxy selector counts as used.
    if (const auto* builtIn = std::get_if<DefaultRouteMode>(&routingMode)) {
        m_state.routingMode = *builtIn;
        m_state.usesProxySelector = true;
    }
    m_state.proxySelectorMode = m_prefs.proxySelectorMode();
    m_state.manualSettings.nodeSelectionMode = m_prefs.proxySelectorManualMode();
    m_state.manualSettings.balanceStrategy = m_prefs.proxySelectorManualMultipleBalanceStrategy();
    m_state.manualSettings.landHandlerIds = m_prefs.proxySelectorManualLandHandlers();
    m_state.inboundMode = m_prefs.inboundMode();
    m_state.fakeDns = m_prefs.fakeDns();
    // Published directly, as emitState() would drop a state equal to m_state. The load event comes
    // last, once the fields its handler checks are set.
    m_stateStream.publish(m_state);
    add(ProxyStateLoadEvent{});
}

void ProxyStateController::add(const ProxyStateEvent& event)
{
    // The overload is chosen by the event's type, so an alternative added to ProxyStateEvent needs
    // its own handle() to compile. The handler runs before add() returns.
    std::visit([this](const auto& e) { handle(e); }, event);
}

void ProxyStateController::emitState(ProxyState state)
{
    // Only publishing is skipped for an equal state: choosing the current inbound mode again still
    // writes the preference and calls the core.
    if (state == m_state)
        return;
    // Replaced before publishing, so a listener that calls state() sees the value it is being
    // handed.
    m_state = std::move(state);
    m_stateStream.publish(m_state);
}

void ProxyStateController::handle(const ProxyStateLoadEvent&)
{
    if (!m_state.routingMode) {
        if (const std::optional<QString> name = m_prefs.customRoutingMode()) {
            whenFinished(m_store.customRouteMode(*name), this, [this](Outcome<std::optional<store::CustomRouteMode>> row) {
                if (!row.ok()) {
                    const QString text = errorText(row.error);
                    appLogger().error(QStringLiteral("cannot get custom route mode"), text);
                    reportError(QStringLiteral("cannot get custom route mode"), text);
                    return;
                }
                if (!*row.value || m_state.routingMode)
                    return;  // gone, or the user has chosen another mode meanwhile
                // Copied now and not before the read, so that changes made while it ran are kept.
                ProxyState next = m_state;
                // Has to look at the row before the next line moves it away.
                next.usesProxySelector = usesProxySelector(**row.value);
                next.routingMode = std::move(**row.value);
                emitState(std::move(next));
            });
        }
    }
    whenFinished(m_store.proxySelectorConfig(), this, [this](Outcome<std::optional<zuel::SelectorConfig>> selector) {
        if (!selector.ok()) {
            const QString text = errorText(selector.error);
            appLogger().error(QStringLiteral("cannot get proxy selector config"), text);
            reportError(QStringLiteral("cannot get proxy selector config"), text);
            return;
        }
        // A selector that an AutoSelectorChangedEvent set in the meantime is newer than the one
        // read, so it stays.
        if (!*selector.value || m_state.autoSelectorConfig)
            return;
        ProxyState next = m_state;
        next.autoSelectorConfig = **selector.value;
        emitState(std::move(next));
    });
    m_statusSubscription = m_core.subscribeStatus(this, [this](ZuelStatus status) {
        ProxyState next = m_state;
        next.status = status;
        emitState(std::move(next));
    });
}

void ProxyStateController::handle(const ConnectEvent&)
{
    // The wish to be connected is stored before the start and stays true even if the start fails.
    m_prefs.setConnect(true);
    whenFinished(m_core.start(), this, [](Outcome<void> started) {
        if (!started.ok())
            showStartFailure(started.error);
    });
}

void ProxyStateController::handle(const DisconnectEvent&)
{
    m_prefs.setConnect(false);
    whenFinished(m_core.stop(), this, [](Outcome<void> stopped) {
        if (!stopped.ok()) {
            const QString text = errorText(stopped.error);
            // The error text exists in one form only, so it serves for both languages.
            show(text, text);
        }
    });
}

void ProxyStateController::handle(const RoutingModeChangedEvent& event)
{
    // Taken before emitState() replaces m_state, since the core is also told which mode is being
    // left.
    const std::optional<ProxyRoutingMode> old = m_state.routingMode;
    ProxyState next = m_state;
    next.routingMode = event.mode;
    if (const auto* row = std::get_if<store::CustomRouteMode>(&event.mode))
        next.usesProxySelector = usesProxySelector(*row);
    else
        next.usesProxySelector = true;
    emitState(std::move(next));
    // Of a custom mode only the name is stored; the next run looks the row up again by it.
    m_prefs.setRoutingMode(storedForm(event.mode));
    std::optional<RoutingMode> oldStored;
    if (old)
        oldStored = storedForm(*old);
    whenFinished(m_core.changeRoutingMode(oldStored, storedForm(event.mode)), this, [](Outcome<void> changed) {
        if (changed.ok())
            return;
        appLogger().error(QStringLiteral("routingModeChange error"), errorText(changed.error));
        show(QStringLiteral("Failed to change routing mode"), QStringLiteral("设置路由模式失败"));
    });
}

void ProxyStateController::handle(const CustomRoutingModeUpdatedEvent& event)
{
    const auto* current = m_state.routingMode ? std::get_if<store::CustomRouteMode>(&*m_state.routingMode) : nullptr;
    // Matched by id because the name may be what changed: after a rename from "a" to "b" the state
    // still holds "a", so the core is told to go from "a" to "b".
    if (current && current->id == event.row.id)
        handle(RoutingModeChangedEvent{event.row});
}

void ProxyStateController::handle(const CustomRoutingModeDeletedEvent& event)
{
    const auto* current = m_state.routingMode ? std::get_if<store::CustomRouteMode>(&*m_state.routingMode) : nullptr;
    // The mode in use is gone, so the built-in black mode takes its place by the same path as a
    // user's choice.
    if (current && current->id == event.row.id)
        handle(RoutingModeChangedEvent{DefaultRouteMode::black});
}

void ProxyStateController::handle(const InboundModeChangedEvent& event)
{
    ProxyState next = m_state;
    next.inboundMode = event.mode;
    emitState(std::move(next));
    m_prefs.setInboundMode(event.mode);
    // applyInboundMode() takes no mode; by the time it is called, the state and the preference
    // already hold the new one.
    whenFinished(m_core.applyInboundMode(), this, [](Outcome<void> applied) {
        if (applied.ok())
            return;
        appLogger().error(QStringLiteral("changeInboundMode error"), errorText(applied.error));
        show(QStringLiteral("Failed to change inbound"), QStringLiteral("入站模式切换失败"));
    });
}

void ProxyStateController::pushSilently(QFuture<void> push)
{
    // The core controller has stopped the core on a failure; the state and the
    // preferences keep the user's choice, which the next start applies.
    whenFinished(push, this, [](Outcome<void>) {});
}

void ProxyStateController::handle(const ProxySelectorModeChangedEvent& event)
{
    m_prefs.setProxySelectorMode(event.mode);
    ProxyState next = m_state;
    next.proxySelectorMode = event.mode;
    emitState(std::move(next));
    // Automatic mode without a known selector pushes nothing; the choice is then kept only in the
    // state and the preference.
    if (event.mode == ProxySelectorMode::manual)
        pushSilently(m_core.changeSelector(manualSelectorConfig(m_prefs)));
    else if (m_state.autoSelectorConfig)
        pushSilently(m_core.changeSelector(*m_state.autoSelectorConfig));
}

void ProxyStateController::handle(const ManualNodeSelectionModeChangedEvent& event)
{
    ProxyState next = m_state;
    next.manualSettings.nodeSelectionMode = event.mode;
    emitState(std::move(next));
    m_prefs.setProxySelectorManualMode(event.mode);
    // A switch to single pushes nothing. The cast relies on both BalanceStrategy enumerations
    // using the same numbers.
    if (event.mode == ProxySelectorManualNodeSelectionMode::multiple)
        pushSilently(m_core.updateSelectorBalancer(
            kProxySelectorTag, static_cast<zuel::BalanceStrategy>(m_prefs.proxySelectorManualMultipleBalanceStrategy())));
}

void ProxyStateController::handle(const BalanceStrategyChangedEvent& event)
{
    ProxyState next = m_state;
    next.manualSettings.balanceStrategy = event.strategy;
    emitState(std::move(next));
    m_prefs.setProxySelectorManualMultipleBalanceStrategy(event.strategy);
    pushSilently(m_core.updateSelectorBalancer(kProxySelectorTag, static_cast<zuel::BalanceStrategy>(event.strategy)));
}

void ProxyStateController::handle(const LandHandlersChangedEvent& event)
{
    ProxyState next = m_state;
    next.manualSettings.landHandlerIds = event.landHandlerIds;
    emitState(std::move(next));
    // Must precede manualSelectorConfig(), which is given only the preferences and would otherwise
    // work from the old list of nodes.
    m_prefs.setProxySelectorManualLandHandlers(event.landHandlerIds);
    pushSilently(m_core.changeSelector(manualSelectorConfig(m_prefs)));
}

void ProxyStateController::handle(const AutoSelectorChangedEvent& event)
{
    ProxyState next = m_state;
    next.autoSelectorConfig = event.selector;
    emitState(std::move(next));
    // The full push hands over the entire selector, filter included, so it is tested first: with
    // strategyOrLandChanged and filterChanged both set, one changeSelector() call covers both.
    // With no flag set only the state changes. No preference is written, as the form has stored
    // the selector already.
    if (event.strategyOrLandChanged)
        pushSilently(m_core.changeSelector(event.selector));
    else if (event.balanceChanged)
        pushSilently(m_core.updateSelectorBalancer(kProxySelectorTag, event.selector.balancestrategy()));
    else if (event.filterChanged)
        pushSilently(m_core.updateSelectorFilter(event.selector));
}

void ProxyStateController::handle(const FakeDnsToggledEvent& event)
{
    ProxyState next = m_state;
    next.fakeDns = event.enable;
    emitState(std::move(next));
    m_prefs.setFakeDns(event.enable);
    // A failure leaves the switch where the user put it and is only logged and shown.
    whenFinished(m_core.setFakeDns(event.enable), this, [](Outcome<void> set) {
        if (set.ok())
            return;
        appLogger().error(QStringLiteral("setFakeDns error"), errorText(set.error));
        show(QStringLiteral("Failed to change fake dns"), QStringLiteral("设置Fake DNS失败"));
    });
}

}  // namespace kaliro::core_control
