/*
 * Passes changes of settings, selectors, geo data and nodes to a core that is already running. The
 * usual path has three stages: ifConnected() lets work through only for a connected core, push()
 * applies the policy of that kind of push to a failure, and m_queue issues the request. Selector
 * changes take pushThenRebuild(), which also checks that the selector is in use and rebuilds the
 * configuration afterwards. The user log stream and the round-trip test use the connection
 * directly, without queue or policy.
 */
#include "app/core_control/controller/live_pushes.h"

#include "app/core_control/config/core_config_builder.h"
#include "app/core_control/controller/core_events.h"
#include "app/core_control/controller/core_store_access.h"
#include "app/core_control/controller/run_lifecycle.h"
#include "app/core_control/controller/stream_opening.h"
#include "app/base/app_logger.h"
#include "app/base/flow.h"
#include "app/core_messages/clientgrpc_factories.h"
#include "app/routing/rules/built_in_rules.h"

namespace kaliro::core_control {

namespace {

using namespace zuel::clientgrpc;

// The one selector tag that counts as active in a built-in routing mode. It is compared as text
// with the tags of selector configurations, so it has to equal them exactly.
const QString kProxySelectorTag = QStringLiteral("代理");

// Issues `Method` of the stub's callback interface.
#define KALIRO_CALL(Method)                                                                                                                \
    [](auto* async, auto* context, auto* request, auto* response, auto done) { async->Method(context, request, response, std::move(done)); }

// Adding and removing a domain send the same message; only the method called tells them apart.
GeoDomainRequest geoDomainRequest(const QString& domainSetName, const zuel::common::geo::Domain& domain)
{
    GeoDomainRequest request;
    request.set_domainsetname(domainSetName.toStdString());
    *request.mutable_domain() = domain;
    return request;
}

}  // namespace

LivePushes::LivePushes(QObject* context, RunLifecycle& run, PreferenceStore& prefs, CoreStoreAccess& store, ClientConnection& connection,
                       CoreEvents& events)
    : m_context(context), m_run(run), m_prefs(prefs), m_store(store), m_connection(connection), m_events(events), m_queue(connection)
{}

// The gate in front of a push. Without a connected core the work is not run and the future still
// succeeds, so a caller cannot tell a skipped push from one that was sent.
QFuture<void> LivePushes::ifConnected(std::function<QFuture<void>()> work)
{
    return flow(m_context, m_run.whenConnected())
        .then([work = std::move(work)](bool connected) { return connected ? work() : doneFuture(); })
        .future();
}

QFuture<void> LivePushes::push(Push kind, const Send& send)
{
    // The continuation below uses this pointer after push() has returned, so pushPolicy() must
    // refer to an object that stays alive.
    const PushPolicy* policy = &pushPolicy(kind);
    QFuture<void> sent;
    // `send` can throw before it has a future to return. Turning that into a failed future brings
    // both kinds of failure to the same policy.
    try {
        sent = send();
    } catch (...) {
        sent = failedFuture(std::current_exception());
    }
    Completer<void> done;
    whenFinished(sent, m_context, [this, policy, done](Outcome<void> outcome) {
        // The policy can stop the run through the callback. What it returns is the error left for
        // the caller, with null meaning that the push ends as a success.
        const std::exception_ptr error =
            outcome.ok() ? nullptr : handlePushFailure(*policy, outcome.error, [this] { m_run.stopWithoutWaiting(); });
        if (policy->awaited)
            done.settle(Outcome<void>{error});
    });
    // A promise may be finished only once: a push that is awaited is settled in the continuation
    // above, any other one here, before its request has ended. The policy still handles a later
    // failure of the latter, but the caller does not see it.
    if (!policy->awaited)
        done.succeed();
    return done.future();
}

// The typed reply is dropped, so that requests with different reply types can share one queue of
// calls that just end or fail.
template <typename Response, typename Request, typename Start>
QFuture<void> LivePushes::queuedVoid(const Request& request, Start start)
{
    return m_queue.enqueue(replyIgnored<Response>(request, start));
}

// A routing mode is either a built-in one, with a single fixed selector, or the name of a custom
// one, whose selectors are read from its stored router configuration. If the row of that name is
// gone, the list is empty and no selector counts as active.
QFuture<QStringList> LivePushes::activeSelectorTags()
{
    const RoutingMode mode = m_prefs.routingMode();
    if (std::holds_alternative<DefaultRouteMode>(mode))
        return QtFuture::makeReadyFuture(QStringList{kProxySelectorTag});
    return flow(m_context, m_store.customRouteMode(std::get<QString>(mode)))
        .then(
            [](const std::optional<store::CustomRouteMode>& row) { return row ? routing::selectorTags(row->routerConfig) : QStringList{}; })
        .future();
}

QFuture<bool> LivePushes::whenTagActive(const QString& tag)
{
    return flow(m_context, activeSelectorTags()).then([tag](const QStringList& tags) { return tags.contains(tag); }).future();
}

template <typename Response, typename Request, typename Start>
QFuture<void> LivePushes::pushThenRebuild(const std::optional<QString>& tag, Request request, Start start,
                                          std::function<void()> afterSuccess)
{
    return pushThenRebuild(tag, replyIgnored<Response>(request, start), std::move(afterSuccess));
}

// `tag` names the selector that the change belongs to; without one the request is sent in every
// routing mode. The steps run in order: check the tag, send, run `afterSuccess`, rebuild. A
// failure in one skips the rest and goes to the selector policy.
QFuture<void> LivePushes::pushThenRebuild(const std::optional<QString>& tag, ClientCallStart call, std::function<void()> afterSuccess)
{
    const Send send = [this, tag, call, afterSuccess] {
        return flow(m_context, tag ? whenTagActive(*tag) : QtFuture::makeReadyFuture(true))
            .then([this, call, afterSuccess](bool active) {
                // A change to a selector that the current routing mode does not use ends as a
                // success, with no request and no rebuild.
                if (!active)
                    return doneFuture();
                return flow(m_context, m_queue.enqueue(call))
                    .then([this, afterSuccess] {
                        if (afterSuccess)
                            afterSuccess();
                        // Built only after the core has taken the change. The result itself is
                        // dropped below, but a failed build fails the push just as a failed
                        // request does.
                        return m_run.buildConfig();
                    })
                    .then([](const BuiltConfig&) {})
                    .future();
            })
            .future();
    };
    return ifConnected([this, send] { return push(Push::selector, send); });
}

QFuture<void> LivePushes::removeSelector(const QString& tag)
{
    ChangeSelectorRequest request;
    request.set_selectortoremove(tag.toStdString());
    // No tag is passed: a removed selector may already be missing from the stored routing mode,
    // and the check for an active tag would then hold back the very request that removes it.
    return pushThenRebuild<ChangeSelectorResponse>(std::nullopt, request, KALIRO_CALL(ChangeSelector));
}

QFuture<void> LivePushes::updateSelectorFilter(const zuel::SelectorConfig& selector)
{
    appLogger().debug(QStringLiteral("selector filter change"));
    UpdateSelectorFilterRequest request;
    request.set_tag(selector.tag());
    *request.mutable_filter() = selector.filter();
    return pushThenRebuild<Receipt>(QString::fromStdString(selector.tag()), request, KALIRO_CALL(UpdateSelectorFilter));
}

QFuture<void> LivePushes::changeSelector(const zuel::SelectorConfig& selector)
{
    appLogger().debug(QStringLiteral("selector select strategy or land handler change"));
    // The whole selector travels in the list of selectors to add; removeSelector() uses the same
    // request with nothing but the tag to remove.
    ChangeSelectorRequest request;
    *request.add_selectorstoadd() = selector;
    // With these two strategies the node marked in use stays marked; any other strategy of the
    // proxy selector clears it. That happens only after the core has accepted the change, so a
    // failed request leaves the mark alone, and a selector with another tag never touches it.
    const bool clearsInUse = selector.tag() == kProxySelectorTag.toStdString() && selector.strategy() != zuel::MOST_THROUGHPUT &&
                             selector.strategy() != zuel::LEAST_PING;
    return pushThenRebuild<ChangeSelectorResponse>(QString::fromStdString(selector.tag()), request, KALIRO_CALL(ChangeSelector),
                                                   [this, clearsInUse] {
                                                       if (clearsInUse)
                                                           m_events.clearHandlerInUse();
                                                   });
}

QFuture<void> LivePushes::updateSelectorBalancer(const QString& tag, zuel::BalanceStrategy strategy)
{
    appLogger().debug(QStringLiteral("selector balancing strategy change"));
    UpdateSelectorBalancerRequest request;
    request.set_tag(tag.toStdString());
    request.set_balancestrategy(strategy);
    return pushThenRebuild<Receipt>(tag, request, KALIRO_CALL(UpdateSelectorBalancer));
}

QFuture<void> LivePushes::setFakeDns(bool enable)
{
    SwitchFakeDnsRequest request;
    request.set_enable(enable);
    // Fake DNS belongs to no selector, so no tag is checked. The switch still shares the rebuild
    // and the failure policy of selector changes.
    return pushThenRebuild<SwitchFakeDnsResponse>(std::nullopt, request, KALIRO_CALL(SwitchFakeDns));
}

QFuture<void> LivePushes::changeRoutingMode(const std::optional<RoutingMode>& oldMode, const RoutingMode& newMode)
{
    // Only a move from one built-in mode to another is made in the running core. An unknown old
    // mode, or a custom mode on either side, gives false and leads to a restart.
    const bool bothBuiltIn =
        oldMode && std::holds_alternative<DefaultRouteMode>(*oldMode) && std::holds_alternative<DefaultRouteMode>(newMode);
    const Send send = [this, bothBuiltIn] {
        if (!bothBuiltIn)
            return m_run.restartCoalesced();
        // buildConfig() is not told the new mode, so the mode must already be stored where the
        // build reads it. Router and geo parts are taken from the same build, which keeps the
        // rules and the sets they refer to in step.
        return flow(m_context, m_run.buildConfig())
            .then([this](const BuiltConfig& rebuilt) {
                ChangeRoutingModeRequest request;
                *request.mutable_routerconfig() = rebuilt.message.router();
                *request.mutable_geoconfig() = rebuilt.message.geo();
                return queuedVoid<ChangeRoutingModeResponse>(request, KALIRO_CALL(ChangeRoutingMode));
            })
            .future();
    };
    return ifConnected([this, send] { return push(Push::selector, send); });
}

// A failure to reach the core goes to the caller; a failed request is handled by the policy.
QFuture<void> LivePushes::pushGeoDomain(Push kind, ClientCallStart call)
{
    return ifConnected([this, kind, call] {
        // Only whether the connection can be had matters here. The queue was given the same
        // ClientConnection and sends over it by itself.
        return flow(m_context, m_connection.get())
            .then([this, kind, call](const ClientConnection::Connection&) {
                return push(kind, [this, call] { return m_queue.enqueue(call); });
            })
            .future();
    });
}

QFuture<void> LivePushes::addGeoDomain(const QString& domainSetName, const zuel::common::geo::Domain& domain)
{
    return pushGeoDomain(Push::addGeoDomain, replyIgnored<Receipt>(geoDomainRequest(domainSetName, domain), KALIRO_CALL(AddGeoDomain)));
}

QFuture<void> LivePushes::removeGeoDomain(const QString& domainSetName, const zuel::common::geo::Domain& domain)
{
    return pushGeoDomain(Push::removeGeoDomain,
                         replyIgnored<Receipt>(geoDomainRequest(domainSetName, domain), KALIRO_CALL(RemoveGeoDomain)));
}

// The connection and the rebuilt configuration go to the caller; a failed request is only logged.
QFuture<void> LivePushes::applyProxyShare()
{
    return ifConnected([this] {
        return flow(m_context, m_connection.get())
            .then([this](const ClientConnection::Connection&) { return m_run.buildConfig(); })
            .then([this](const BuiltConfig& rebuilt) {
                // Read when the build has ended and not when the call was made, so a setting
                // switched in the meantime counts with its latest value. From here on the value is
                // fixed for the request, the log text and the policy.
                const bool add = m_prefs.proxyShare();
                const QString doneText = add ? QStringLiteral("proxyShare inbound added") : QStringLiteral("proxyShare inbound removed");
                const Send send = [this, add, rebuilt, doneText] {
                    QFuture<void> sent;
                    if (add) {
                        AddInboundRequest request;
                        bool found = false;
                        // The inbound is copied from the rebuilt configuration, and the last one
                        // with this tag would be sent if there were several. Finding none is a
                        // failure inside `send`, so it falls under the policy for adding and is
                        // not thrown at the caller directly.
                        for (const zuel::ProxyInboundConfig& inbound : rebuilt.message.inboundmanager().handlers()) {
                            if (inbound.tag() == "proxyShare") {
                                *request.mutable_handlerconfig() = inbound;
                                found = true;
                            }
                        }
                        sent = found ? queuedVoid<AddInboundResponse>(request, KALIRO_CALL(AddInbound))
                                     : failedFuture(std::runtime_error("the configuration has no proxyShare inbound"));
                    } else {
                        RemoveInboundRequest request;
                        // Removal needs only the tag, which has to be the same one that the search
                        // above looks for.
                        request.set_tag("proxyShare");
                        sent = queuedVoid<RemoveInboundResponse>(request, KALIRO_CALL(RemoveInbound));
                    }
                    // The log line follows the core's reply, so it is not written for a failed
                    // request.
                    return flow(m_context, sent).then([doneText] { appLogger().debug(doneText); }).future();
                };
                return push(add ? Push::addProxyShare : Push::removeProxyShare, send);
            })
            .future();
    });
}

template <typename Response, typename Request, typename Start>
QFuture<void> LivePushes::pushQueued(Push kind, const Request& request, Start start)
{
    return pushQueued(kind, replyIgnored<Response>(request, start));
}

// The path of a change that needs no rebuilt configuration. The call is put in the queue inside
// the function given to push(), so a failure to enqueue it and a failed request both meet the
// policy of `kind`.
QFuture<void> LivePushes::pushQueued(Push kind, ClientCallStart call)
{
    return ifConnected([this, kind, call] { return push(kind, [this, call] { return m_queue.enqueue(call); }); });
}

QFuture<void> LivePushes::setSubscriptionInterval(int minutes)
{
    SetSubscriptionIntervalRequest request;
    request.set_interval(minutes);
    return pushQueued<SetSubscriptionIntervalResponse>(Push::subscriptionInterval, request, KALIRO_CALL(SetSubscriptionInterval));
}

QFuture<void> LivePushes::setAutoSubscriptionUpdate(bool enable)
{
    SetAutoSubscriptionUpdateRequest request;
    request.set_enable(enable);
    return pushQueued<Receipt>(Push::autoSubscriptionUpdate, request, KALIRO_CALL(SetAutoSubscriptionUpdate));
}

QFuture<void> LivePushes::disableUserLog() { return toggleUserLog(false); }
QFuture<void> LivePushes::enableUserLog() { return toggleUserLog(true); }

QFuture<void> LivePushes::toggleUserLog(bool enable)
{
    return pushQueued<ToggleUserLogResponse>(Push::userLog, core_messages::makeToggleUserLogRequest(enable), KALIRO_CALL(ToggleUserLog));
}

// Only a connected core in automatic selection takes node speeds; it is not waited for.
QFuture<void> LivePushes::reportHandlerSpeed(const QString& tag, int speed)
{
    // A speed that arrives in any other state or selection mode is dropped at once and not kept
    // for later.
    if (m_run.pollRunner() == ElvoStatus::connected && m_prefs.proxySelectorMode() == ProxySelectorMode::automatic) {
        SetOutboundHandlerSpeedRequest request;
        request.set_tag(tag.toStdString());
        request.set_speed(speed);
        // The returned future is left alone, so a failure is seen only by the policy for node
        // speeds and the caller's future succeeds either way.
        push(Push::handlerSpeed,
             [this, request] { return queuedVoid<SetOutboundHandlerSpeedResponse>(request, KALIRO_CALL(SetOutboundHandlerSpeed)); });
    }
    return doneFuture();
}

QFuture<void> LivePushes::toggleLogAppId(bool enable)
{
    ToggleLogAppIdRequest request;
    request.set_enable(enable);
    return pushQueued<ToggleLogAppIdResponse>(Push::logAppId, request, KALIRO_CALL(ToggleLogAppId));
}

QFuture<void> LivePushes::notifyHandlerChange()
{
    // The message is sent empty: it tells the core that nodes changed, not which ones.
    return pushQueued<HandlerChangeNotifyResponse>(Push::handlerChange, HandlerChangeNotify(), KALIRO_CALL(NotifyHandlerChange));
}

// There is no ifConnected() gate and no result here: checking for a connected core is up to the
// caller, and a failure ends in the geo policy.
void LivePushes::pushGeo()
{
    push(Push::geo, [this] {
        // The build runs inside the function given to push(), so a failed build is handled by the
        // policy as well, unlike in applyProxyShare(), where it goes to the caller.
        return flow(m_context, m_run.buildConfig())
            .then([this](const BuiltConfig& rebuilt) {
                UpdateGeoRequest request;
                *request.mutable_geo() = rebuilt.message.geo();
                return queuedVoid<UpdateGeoResponse>(request, KALIRO_CALL(UpdateGeo));
            })
            .future();
    });
}

std::shared_ptr<ServerStream<zuel::userlogger::UserLogMessage>>
LivePushes::userLogStream(QObject* context, BatchedStreamHandlers<zuel::userlogger::UserLogMessage> handlers, StreamPace pace)
{
    // The stream works in the caller's `context`, while opening it is tied to m_context. No member
    // keeps it: the caller receives the pointer and decides when to cancel.
    auto stream = std::make_shared<ServerStream<zuel::userlogger::UserLogMessage>>(context, std::move(handlers), pace);
    openOverConnection<zuel::userlogger::UserLogMessage>(
        m_connection, m_context, stream, UserLogStreamRequest(),
        [](auto* async, auto* call, auto* request, auto* reactor) { async->UserLogStream(call, request, reactor); });
    return stream;
}

QFuture<int> LivePushes::rttTestThroughCore(const QString& address, quint32 port)
{
    return flow(m_context, m_run.whenConnected())
        .then([this, address, port](bool connected) {
            // For a push, having no connected core is a quiet success; a test has no number to
            // return then, so the throw makes its future fail.
            if (!connected)
                throw Error(QStringLiteral("not connected"));
            RttTestRequest request;
            request.set_addr(address.toStdString());
            request.set_port(port);
            // Called on the connection itself, so the test takes no place in the queue of pushes
            // and its typed reply is kept for the ping value.
            return m_connection.call<RttTestResponse>(request, KALIRO_CALL(RttTest));
        })
        .then([](const RttTestResponse& reply) { return static_cast<int>(reply.ping()); })
        .future();
}

}  // namespace kaliro::core_control
