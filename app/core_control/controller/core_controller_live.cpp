// The changes pushed into the running core, its event stream and the set-table watches.
#include "app/core_control/config/outbound_sections.h"
#include "app/core_control/controller/core_controller.h"
#include "app/base/app_logger.h"
#include "app/base/notifier.h"
#include "app/routing/built_in_rules.h"

#include <QDateTime>

namespace kaliro::core_control {

namespace {

using namespace zuel::clientgrpc;

// activeSelectorTags returns this tag for every built-in routing mode and changeSelector compares
// against it, so it must match the stored proxy selector's tag character for character.
const QString kProxySelectorTag = QStringLiteral("代理");

// Exception types can only be told apart by rethrowing, so this throws and catches on the spot.
// The pointer must not be null, as std::rethrow_exception requires; callers pass the error of an
// outcome that failed.
bool runEnded(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CoreRunEnded&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Issues `Method` of the stub's callback interface.
#define KALIRO_CALL(Method) \
    [](auto* async, auto* context, auto* request, auto* response, auto done) { async->Method(context, request, response, std::move(done)); }

}  // namespace

// Waits until a start or stop in progress has settled, then polls the runner. The outcome of the
// wait is ignored and the future is only ever completed with a value, which is why callers read
// *connected.value without testing ok() first.
QFuture<bool> CoreController::whenConnected()
{
    Completer<bool> done;
    whenFinished(waitUntilSettled(), this, [this, done](Outcome<void>) { done.succeed(pollRunner() == ElvoStatus::connected); });
    return done.future();
}

// Used by failure handlers that have their own error to report: the outcome of stop() is dropped,
// so a failing stop does not hide the first error. The core may still be stopping when the
// caller's future ends.
void CoreController::stopWithoutWaiting()
{
    whenFinished(stop(), this, [](Outcome<void>) {});
}

// The result depends on which alternative the stored mode holds: a DefaultRouteMode gives the
// proxy tag at once, while a QString is the key of a custom mode whose router configuration is
// read from the store.
QFuture<QStringList> CoreController::activeSelectorTags()
{
    const RoutingMode mode = m_prefs.routingMode();
    if (std::holds_alternative<DefaultRouteMode>(mode)) {
        Completer<QStringList> done;
        done.succeed(QStringList{kProxySelectorTag});
        return done.future();
    }
    Completer<QStringList> done;
    whenFinished(m_store.customRouteMode(std::get<QString>(mode)), this, [done](Outcome<std::optional<store::CustomRouteMode>> row) {
        if (!row.ok())
            return done.fail(row.error);
        // A key without a row gives an empty list and not an error. whenTagActive then answers
        // false, and a push that depends on the tag is skipped.
        done.succeed(*row.value ? routing::selectorTags((*row.value)->routerConfig) : QStringList{});
    });
    return done.future();
}

// Compares exactly, including case. A failed store lookup is passed on, so that callers can tell
// it from an inactive tag.
QFuture<bool> CoreController::whenTagActive(const QString& tag)
{
    Completer<bool> done;
    whenFinished(activeSelectorTags(), this, [done, tag](Outcome<QStringList> tags) {
        if (!tags.ok())
            return done.fail(tags.error);
        done.succeed(tags.value->contains(tag));
    });
    return done.future();
}

// Order of the steps: wait for a connected core, check that the tag is active if one is given,
// send the request, run afterSuccess, then rebuild the stored configuration. An empty tag skips
// the check. Response has to be named by the caller, because it cannot be deduced from the
// arguments.
template <typename Response, typename Request, typename Start>
QFuture<void> CoreController::pushThenRebuild(const QString& debugText, const std::optional<QString>& tag, Request request,
                                              Start start, std::function<void()> afterSuccess)
{
    if (!debugText.isEmpty())
        appLogger().debug(debugText);
    Completer<void> done;
    // A failure stops the core, so that it never goes on with a state the store no
    // longer has; a run that ended before the change was sent needs nothing.
    const auto fail = [this, done](std::exception_ptr error) {
        if (runEnded(error))
            return done.succeed();
        // The stop is requested before the future fails, so a caller that reacts to the error
        // finds the stop already under way.
        stopWithoutWaiting();
        done.fail(error);
    };
    // Runs after this function has returned, from either of two callbacks below, so everything it
    // needs is captured by value.
    const auto send = [this, done, fail, request, start, afterSuccess] {
        whenFinished(queued<Response>(request, start), this, [this, done, fail, afterSuccess](Outcome<Response> reply) {
            if (!reply.ok())
                return fail(reply.error);
            // Runs once the core has accepted the change but before the rebuild, so its effect
            // stays even when the rebuild then fails.
            if (afterSuccess)
                afterSuccess();
            // Brings the stored configuration in line with what the core has just accepted. If
            // this fails the two differ, so the core is stopped although the push itself worked.
            whenFinished(buildConfig(), this, [done, fail](Outcome<BuiltConfig> rebuilt) {
                if (!rebuilt.ok())
                    return fail(rebuilt.error);
                done.succeed();
            });
        });
    };
    whenFinished(whenConnected(), this, [this, done, fail, send, tag](Outcome<bool> connected) {
        // Without a connected core nothing is sent and nothing is rebuilt here; the caller still
        // sees success.
        if (!*connected.value)
            return done.succeed();
        if (!tag)
            return send();
        whenFinished(whenTagActive(*tag), this, [done, fail, send](Outcome<bool> active) {
            if (!active.ok())
                return fail(active.error);
            // The current routing mode does not use this selector, so the running core needs no
            // change and the configuration is not rebuilt either.
            if (!*active.value)
                return done.succeed();
            send();
        });
    });
    return done.future();
}

// Passes no tag, so the request goes to a connected core without asking whether the current
// routing mode uses the selector.
QFuture<void> CoreController::removeSelector(const QString& tag)
{
    ChangeSelectorRequest request;
    request.set_selectortoremove(tag.toStdString());
    return pushThenRebuild<ChangeSelectorResponse>(QString(), std::nullopt, request, KALIRO_CALL(ChangeSelector));
}

// Only the tag and the filter are sent; a change to any other field of the selector does not reach
// the core this way. A selector the current mode does not use is skipped.
QFuture<void> CoreController::updateSelectorFilter(const zuel::SelectorConfig& selector)
{
    UpdateSelectorFilterRequest request;
    request.set_tag(selector.tag());
    *request.mutable_filter() = selector.filter();
    return pushThenRebuild<Receipt>(QStringLiteral("selector filter change"), QString::fromStdString(selector.tag()), request,
                                    KALIRO_CALL(UpdateSelectorFilter));
}

// Uses the same request type as removeSelector, but fills the list of selectors to add with the
// complete selector, under its existing tag.
QFuture<void> CoreController::changeSelector(const zuel::SelectorConfig& selector)
{
    ChangeSelectorRequest request;
    *request.add_selectorstoadd() = selector;
    // Worked out now because the selector is a reference that may be gone when the reply arrives.
    // For the proxy tag, MOST_THROUGHPUT and LEAST_PING give false and keep the published node,
    // and another strategy gives true. For a different tag it is false whatever the strategy.
    const bool clearsInUse = selector.tag() == kProxySelectorTag.toStdString() && selector.strategy() != zuel::MOST_THROUGHPUT &&
                             selector.strategy() != zuel::LEAST_PING;
    return pushThenRebuild<ChangeSelectorResponse>(
        QStringLiteral("selector select strategy or land handler change"), QString::fromStdString(selector.tag()), request,
        KALIRO_CALL(ChangeSelector), [this, clearsInUse] {
            // The empty message tells subscribers that no node is in use. It waits for the core's
            // acceptance, so a refused change leaves the last published node in place.
            if (clearsInUse)
                m_handlerInUse.publish(HandlerBeingUsed());
        });
}

// Sends just the new strategy for the tag. Unlike changeSelector it never clears the node in use.
QFuture<void> CoreController::updateSelectorBalancer(const QString& tag, zuel::BalanceStrategy strategy)
{
    UpdateSelectorBalancerRequest request;
    request.set_tag(tag.toStdString());
    request.set_balancestrategy(strategy);
    return pushThenRebuild<Receipt>(QStringLiteral("selector balancing strategy change"), tag, request,
                                    KALIRO_CALL(UpdateSelectorBalancer));
}

// Applies to the whole core and not to one selector, so there is no tag to check; the
// configuration is rebuilt after the core has accepted the switch.
QFuture<void> CoreController::setFakeDns(bool enable)
{
    SwitchFakeDnsRequest request;
    request.set_enable(enable);
    return pushThenRebuild<SwitchFakeDnsResponse>(QString(), std::nullopt, request, KALIRO_CALL(SwitchFakeDns));
}

// Two built-in modes are switched live by sending new routing and geo sections; every other
// combination restarts the core. newMode only selects the path: buildConfig is not handed a mode,
// so the new one has to be stored before this is called.
QFuture<void> CoreController::changeRoutingMode(const std::optional<RoutingMode>& oldMode, const RoutingMode& newMode)
{
    // An unknown old mode counts as not built-in. Built-in to built-in gives true; none to
    // built-in, custom to built-in and built-in to custom give false and lead to a restart.
    const bool bothBuiltIn = oldMode && std::holds_alternative<DefaultRouteMode>(*oldMode) &&
                             std::holds_alternative<DefaultRouteMode>(newMode);
    Completer<void> done;
    // Same policy as in pushThenRebuild: a run that has ended counts as success, and other errors
    // stop the core. It covers the restart, the build and the push alike.
    const auto fail = [this, done](std::exception_ptr error) {
        if (runEnded(error))
            return done.succeed();
        stopWithoutWaiting();
        done.fail(error);
    };
    whenFinished(whenConnected(), this, [this, done, fail, bothBuiltIn](Outcome<bool> connected) {
        if (!*connected.value)
            return done.succeed();
        if (!bothBuiltIn) {
            whenFinished(restartIfConnected(), this, [done, fail](Outcome<void> restarted) {
                if (!restarted.ok())
                    return fail(restarted.error);
                done.succeed();
            });
            // The restarted core starts from a newly built configuration, so the live push below
            // must not follow.
            return;
        }
        // Here the build comes before the push, the reverse of pushThenRebuild, because the
        // request is made of the new configuration's router and geo sections. No second build is
        // needed afterwards.
        whenFinished(buildConfig(), this, [this, done, fail](Outcome<BuiltConfig> rebuilt) {
            if (!rebuilt.ok())
                return fail(rebuilt.error);
            ChangeRoutingModeRequest request;
            *request.mutable_routerconfig() = rebuilt.value->message.router();
            *request.mutable_geoconfig() = rebuilt.value->message.geo();
            whenFinished(queued<ChangeRoutingModeResponse>(request, KALIRO_CALL(ChangeRoutingMode)), this,
                         [done, fail](Outcome<ChangeRoutingModeResponse> reply) {
                             if (!reply.ok())
                                 return fail(reply.error);
                             done.succeed();
                         });
        });
    });
    return done.future();
}

namespace {

// Drops the reply's content and keeps only success or failure, so that calls with different
// response types can be assigned to one QFuture<void>, as applyProxyShare does.
template <typename Response>
QFuture<void> asVoid(QFuture<Response> reply, QObject* context)
{
    Completer<void> done;
    whenFinished(reply, context, [done](Outcome<Response> outcome) {
        if (outcome.ok())
            done.succeed();
        else
            done.fail(outcome.error);
    });
    return done.future();
}

// Adding and removing take the same message; only the stub method that it is sent with tells them
// apart.
GeoDomainRequest geoDomainRequest(const QString& domainSetName, const zuel::common::geo::Domain& domain)
{
    GeoDomainRequest request;
    request.set_domainsetname(domainSetName.toStdString());
    *request.mutable_domain() = domain;
    return request;
}

}  // namespace

// The future fails only when the connection cannot be had. A request that fails is logged, shown
// to the user and stops the core, yet the future succeeds, so callers must not read success as
// proof that the domain was applied. The configuration is not rebuilt here.
template <typename Start>
QFuture<void> CoreController::pushGeoDomain(const QString& failureTag, const GeoDomainRequest& request, Start start)
{
    Completer<void> done;
    whenFinished(whenConnected(), this, [this, done, failureTag, request, start](Outcome<bool> connected) {
        if (!*connected.value)
            return done.succeed();
        // A failure to reach the core goes to the caller; a failed request stops it.
        whenFinished(m_connection.get(), this, [this, done, failureTag, request, start](Outcome<ClientConnection::Connection> connection) {
            // The connection itself is not used below, since queued sends the request. Asking for
            // it first is what separates a core that cannot be reached from a request that failed.
            if (!connection.ok())
                return done.fail(connection.error);
            whenFinished(queued<Receipt>(request, start), this, [this, done, failureTag](Outcome<Receipt> sent) {
                // A run that ended meanwhile is no error to show: there is no core left to stop or
                // to keep in step.
                if (!sent.ok() && !runEnded(sent.error)) {
                    const QString text = errorText(sent.error);
                    appLogger().error(failureTag, text);
                    showSnackbar(text);
                    stopWithoutWaiting();
                }
                done.succeed();
            });
        });
    });
    return done.future();
}

QFuture<void> CoreController::addGeoDomain(const QString& domainSetName, const zuel::common::geo::Domain& domain)
{
    return pushGeoDomain(QStringLiteral("addGeoDomain error"), geoDomainRequest(domainSetName, domain), KALIRO_CALL(AddGeoDomain));
}

QFuture<void> CoreController::removeGeoDomain(const QString& domainSetName, const zuel::common::geo::Domain& domain)
{
    return pushGeoDomain(QStringLiteral("removeGeoDomain error"), geoDomainRequest(domainSetName, domain),
                         KALIRO_CALL(RemoveGeoDomain));
}

// Rebuilds the configuration, then adds or removes the single inbound tagged proxyShare.
// Connection and build errors reach the caller, while a failed add or remove is only logged at
// debug level. None of these failures stops the core, unlike in pushThenRebuild.
QFuture<void> CoreController::applyProxyShare()
{
    Completer<void> done;
    whenFinished(whenConnected(), this, [this, done](Outcome<bool> connected) {
        if (!*connected.value)
            return done.succeed();
        whenFinished(m_connection.get(), this, [this, done](Outcome<ClientConnection::Connection> connection) {
            if (!connection.ok())
                return done.fail(connection.error);
            // Must come before the request, because the inbound to add is copied out of the
            // freshly built configuration.
            whenFinished(buildConfig(), this, [this, done](Outcome<BuiltConfig> rebuilt) {
                if (!rebuilt.ok())
                    return done.fail(rebuilt.error);
                // Read after the build and not when the method was called, so the value stored at
                // this moment decides between adding and removing.
                const bool add = m_prefs.proxyShare();
                const QString doneText = add ? QStringLiteral("proxyShare inbound added") : QStringLiteral("proxyShare inbound removed");
                const QString errorTag = add ? QStringLiteral("add proxyShare inbound error") : QStringLiteral("remove proxyShare inbound error");
                QFuture<void> sent;
                if (add) {
                    AddInboundRequest request;
                    // Guards against sending an AddInbound request with an empty handler
                    // configuration when the build produced no such inbound. If several carried
                    // the tag, the last would be sent, as the loop does not stop at the first.
                    bool found = false;
                    for (const zuel::ProxyInboundConfig& inbound : rebuilt.value->message.inboundmanager().handlers()) {
                        if (inbound.tag() == "proxyShare") {
                            *request.mutable_handlerconfig() = inbound;
                            found = true;
                        }
                    }
                    // The missing inbound becomes a failed future so that it takes the same
                    // logging path as a request the core refused.
                    sent = found ? asVoid(queued<AddInboundResponse>(request, KALIRO_CALL(AddInbound)), this)
                                 : failedFuture<void>(std::make_exception_ptr(std::runtime_error("the configuration has no proxyShare inbound")));
                } else {
                    RemoveInboundRequest request;
                    request.set_tag("proxyShare");
                    sent = asVoid(queued<RemoveInboundResponse>(request, KALIRO_CALL(RemoveInbound)), this);
                }
                // There is no runEnded test here, so a run that ended in between is logged as an
                // error text too. The future succeeds in both cases.
                whenFinished(sent, this, [done, doneText, errorTag](Outcome<void> outcome) {
                    if (outcome.ok())
                        appLogger().debug(doneText);
                    else
                        appLogger().log(LogLevel::debug, errorTag, errorText(outcome.error));
                    done.succeed();
                });
            });
        });
    });
    return done.future();
}

namespace {

// A change the caller does not wait for: queued like every other, its failure logged.
template <typename Response>
void logFailure(QFuture<Response> reply, QObject* context, const QString& tag)
{
    // Nobody else looks at this reply, so the log is the only trace of a failure. A run that ended
    // is left out because the change no longer has a core to apply to.
    whenFinished(reply, context, [tag](Outcome<Response> outcome) {
        if (!outcome.ok() && !runEnded(outcome.error))
            appLogger().error(tag, errorText(outcome.error));
    });
}

}  // namespace

// The future ends once the request has been handed to the queue, or at once after the wait when no
// core is connected. It does not wait for the reply and never reports its failure, so success does
// not mean that the core has taken the change.
template <typename Response, typename Request, typename Start>
QFuture<void> CoreController::pushUnawaited(const QString& failureTag, const Request& request, Start start)
{
    Completer<void> done;
    whenFinished(whenConnected(), this, [this, done, failureTag, request, start](Outcome<bool> connected) {
        if (*connected.value)
            logFailure(queued<Response>(request, start), this, failureTag);
        done.succeed();
    });
    return done.future();
}

QFuture<void> CoreController::setSubscriptionInterval(int minutes)
{
    SetSubscriptionIntervalRequest request;
    request.set_interval(minutes);
    return pushUnawaited<SetSubscriptionIntervalResponse>(QStringLiteral("setSubscriptionInterval error"), request,
                                                          KALIRO_CALL(SetSubscriptionInterval));
}

QFuture<void> CoreController::setAutoSubscriptionUpdate(bool enable)
{
    SetAutoSubscriptionUpdateRequest request;
    request.set_enable(enable);
    return pushUnawaited<Receipt>(QStringLiteral("setAutoSubscriptionUpdate error"), request, KALIRO_CALL(SetAutoSubscriptionUpdate));
}

// Polls the runner instead of waiting for it to settle: a speed measured while the core is
// starting or stopping is dropped. Outside automatic selection nothing is sent either. The
// returned future is already finished and says nothing about delivery.
QFuture<void> CoreController::reportHandlerSpeed(const QString& tag, int speed)
{
    if (pollRunner() == ElvoStatus::connected && m_prefs.proxySelectorMode() == ProxySelectorMode::automatic) {
        SetOutboundHandlerSpeedRequest request;
        request.set_tag(tag.toStdString());
        request.set_speed(speed);
        logFailure(queued<SetOutboundHandlerSpeedResponse>(request, KALIRO_CALL(SetOutboundHandlerSpeed)), this,
                   QStringLiteral("setOutboundHandlerSpeed error"));
    }
    return doneFuture();
}

// Unlike the user log switch this waits for the core's answer and passes an error to the caller,
// but the core keeps running. A run that ended first counts as success.
QFuture<void> CoreController::toggleLogAppId(bool enable)
{
    Completer<void> done;
    whenFinished(whenConnected(), this, [this, done, enable](Outcome<bool> connected) {
        if (!*connected.value)
            return done.succeed();
        ToggleLogAppIdRequest request;
        request.set_enable(enable);
        whenFinished(queued<ToggleLogAppIdResponse>(request, KALIRO_CALL(ToggleLogAppId)), this,
                     [done](Outcome<ToggleLogAppIdResponse> reply) {
                         if (!reply.ok() && !runEnded(reply.error))
                             return done.fail(reply.error);
                         done.succeed();
                     });
    });
    return done.future();
}

// When the future ends the request is merely queued, so a caller must not take it as a sign that
// the core has stopped logging.
QFuture<void> CoreController::disableUserLog()
{
    ToggleUserLogRequest request;
    request.set_enable(false);
    return pushUnawaited<ToggleUserLogResponse>(QStringLiteral("toggleUserLog error"), request, KALIRO_CALL(ToggleUserLog));
}

// Returns the stream before it is open, so the caller can keep or drop it right away; it is opened
// when the connection arrives.
std::shared_ptr<ServerStream<zuel::userlogger::UserLogMessage>> CoreController::userLogStream(
    QObject* context, ServerStream<zuel::userlogger::UserLogMessage>::Handlers handlers)
{
    auto stream = std::make_shared<ServerStream<zuel::userlogger::UserLogMessage>>(context, std::move(handlers));
    // The waiting callback must not keep the stream alive. If the caller has dropped it before the
    // connection is there, lock() gives null and nothing is opened.
    std::weak_ptr<ServerStream<zuel::userlogger::UserLogMessage>> weak = stream;
    whenFinished(m_connection.get(), this, [weak](Outcome<ClientConnection::Connection> connection) {
        auto open = weak.lock();
        if (!open)
            return;
        if (!connection.ok())
            return open->fail(connection.error);
        // Bundles the request with the connection whose stub sends it. Both are used after this
        // callback has returned, so the stream is given shared ownership of the bundle along with
        // the function that starts the call.
        struct Held {
            UserLogStreamRequest request;
            std::shared_ptr<ClientServiceConnection> connection;
        };
        auto held = std::make_shared<Held>();
        held->connection = *connection.value;
        open->open([held](grpc::ClientContext* context, grpc::ClientReadReactor<zuel::userlogger::UserLogMessage>* reactor) {
            held->connection->stub->async()->UserLogStream(context, &held->request, reactor);
        }, held);
    });
    return stream;
}

// Calls over m_connection directly and not through queued, as a measurement changes nothing in the
// core. An error goes to the caller and leaves the core running.
QFuture<int> CoreController::rttTestThroughCore(const QString& address, quint32 port)
{
    Completer<int> done;
    whenFinished(whenConnected(), this, [this, done, address, port](Outcome<bool> connected) {
        if (!*connected.value)
            return done.fail(QStringLiteral("not connected"));
        RttTestRequest request;
        request.set_addr(address.toStdString());
        request.set_port(port);
        whenFinished(m_connection.call<RttTestResponse>(request, KALIRO_CALL(RttTest)), this, [done](Outcome<RttTestResponse> reply) {
            if (!reply.ok())
                return done.fail(reply.error);
            done.succeed(static_cast<int>(reply.value->ping()));
        });
    });
    return done.future();
}

// Best effort: the future succeeds whether the core accepted the notice, refused it or was not
// connected, so callers cannot learn the result from it.
QFuture<void> CoreController::notifyHandlerChange()
{
    Completer<void> done;
    whenFinished(waitUntilSettled(), this, [this, done](Outcome<void>) {
        if (pollRunner() != ElvoStatus::connected)
            return done.succeed();
        whenFinished(queued<HandlerChangeNotifyResponse>(HandlerChangeNotify(), KALIRO_CALL(NotifyHandlerChange)), this,
                     [done](Outcome<HandlerChangeNotifyResponse>) { done.succeed(); });
    });
    return done.future();
}

// --- The event stream ---

void CoreController::watchCommunicate()
{
    // m_communicate is tested again after pollRunner, so that a stream set during that poll is not
    // replaced by a second one. In all, at most one event stream is held at a time.
    if (m_communicate || pollRunner() != ElvoStatus::connected || m_communicate)
        return;
    using Stream = ServerStream<CommunicateMessage>;
    auto stream = std::make_shared<Stream>(this, Stream::Handlers{
                                                     [this](const CommunicateMessage& message) { onCommunicateMessage(message); },
                                                     [this](const std::exception_ptr& error) { onCommunicateError(error); },
                                                     [this] {
                                                         // The finished stream is let go before the poll:
                                                         // watchCommunicate refuses to open a new one while
                                                         // m_communicate is set.
                                                         cancelCommunicate();
                                                         pollRunner();
                                                     }});
    // Set before the connection is known, so a second call in the meantime returns early and
    // cancelCommunicate can already withdraw this stream.
    m_communicate = stream;
    whenFinished(m_connection.get(), this, [this, stream](Outcome<ClientConnection::Connection> connection) {
        // While the connection was pending the stream may have been cancelled or replaced by a
        // newer one. Comparing the pointers catches both, and the outdated stream is never opened.
        if (m_communicate != stream)
            return;
        if (!connection.ok())
            return stream->fail(connection.error);
        struct Held {
            CommunicateRequest request;
            std::shared_ptr<ClientServiceConnection> connection;
        };
        auto held = std::make_shared<Held>();
        held->connection = *connection.value;
        stream->open([held](grpc::ClientContext* context, grpc::ClientReadReactor<CommunicateMessage>* reactor) {
            held->connection->stub->async()->Communicate(context, &held->request, reactor);
        }, held);
    });
}

// The member is emptied before cancel() runs, so anything that looks at it during the cancel
// already sees no stream. Without a stream the call does nothing, so it may be repeated.
void CoreController::cancelCommunicate()
{
    if (auto stream = std::exchange(m_communicate, nullptr))
        stream->cancel();
}

// Handles one kind of event per message, the first that matches; a message of a kind not listed
// here is ignored without a log line.
void CoreController::onCommunicateMessage(const CommunicateMessage& message)
{
    if (message.has_handlererror()) {
        onHandlerError(message.handlererror());
    } else if (message.has_handlerbeingused()) {
        appLogger().info(QStringLiteral("handler being used, ") + QString::fromStdString(message.handlerbeingused().tag4()) +
                         QStringLiteral(", ") + QString::fromStdString(message.handlerbeingused().tag6()));
        m_handlerInUse.publish(message.handlerbeingused());
    } else if (message.has_handlerupdated()) {
        const quint32 id = message.handlerupdated().id();
        appLogger().debug(QStringLiteral("handler updated, ") + QString::number(id));
        // The pointer is null while no node list is attached, and the update is then dropped;
        // nothing is saved up for a list attached later.
        if (m_nodeList)
            m_nodeList->reloadNode(id);
    } else if (message.has_subscriptionupdate()) {
        appLogger().debug(QStringLiteral("subscription update"));
        if (m_options.subscriptionUpdater)
            m_options.subscriptionUpdater->notifyUpdated();
    }
}

// Polls before logging so that the status is brought up to date first, then releases the stream,
// and polls once more so that the last log line shows the state after the cancel.
void CoreController::onCommunicateError(const std::exception_ptr& error)
{
    pollRunner();
    appLogger().error(QStringLiteral("communicate stream on error"), errorText(error));
    cancelCommunicate();
    appLogger().debug(QStringLiteral("current status: ") + elvoStatusText(pollRunner()));
}

// Logs the error in every mode, but tests the node again only under manual selection and only when
// the tag is a node's id.
void CoreController::onHandlerError(const HandlerError& handlerError)
{
    const QString tag = QString::fromStdString(handlerError.tag());
    appLogger().log(LogLevel::info, tag + QStringLiteral(" handler error"), QString::fromStdString(handlerError.error()));
    if (m_prefs.proxySelectorMode() != ProxySelectorMode::manual)
        return;
    bool isNumber = false;
    // Node tags are decimal ids: "42" leads to the node with id 42, while a tag such as "direct"
    // fails to parse and ends here with just the log entry.
    const qint64 id = tag.toLongLong(&isNumber, 10);
    if (!isNumber)
        return;
    whenFinished(m_store.nodeById(id), this, [this](Outcome<std::optional<store::OutboundHandler>> found) {
        if (!found.ok() || !*found.value)
            return;
        // Keeps the state from before the test, which is needed below to see whether the result
        // differs.
        const store::OutboundHandler node = **found.value;
        whenFinished(updateHandlerUsability(node), this, [this, node](Outcome<std::optional<store::OutboundHandler>> updated) {
            // The list is reloaded only when the verdict flips, for example from 1 to -1. A node
            // that fails again, or one whose ping alone changed, causes no reload here.
            if (updated.ok() && *updated.value && (*updated.value)->ok != node.ok && m_nodeList)
                m_nodeList->reloadNode(node.id);
        });
    });
}

// Never fails towards the caller: a missing API function, a failed request and a failed store
// update are all logged and end as an empty optional.
QFuture<std::optional<store::OutboundHandler>> CoreController::updateHandlerUsability(const store::OutboundHandler& node)
{
    Completer<std::optional<store::OutboundHandler>> done;
    const auto fail = [done](const std::exception_ptr& error) {
        appLogger().error(QStringLiteral("updateHandlerUsability error: ") + errorText(error));
        done.succeed(std::optional<store::OutboundHandler>());
    };
    if (!m_options.handlerUsable) {
        fail(std::make_exception_ptr(std::runtime_error("the API server is not available")));
        return done.future();
    }
    zuel::api::HandlerUsableRequest request;
    *request.mutable_handler() = handlerConfigOfNode(NodeRow{node.id, node.config});
    // Only the id is carried into the callbacks, since node is a reference that may no longer be
    // valid when the reply comes.
    const qint64 id = node.id;
    whenFinished(m_options.handlerUsable(request), this, [this, done, fail, id](Outcome<zuel::api::HandlerUsableResponse> reply) {
        if (!reply.ok())
            return fail(reply.error);
        // A ping above zero means usable. A reply of 120 stores ok 1 and ping 120 and leaves speed
        // unset in the fields; a reply of 0 stores ok -1, speed 0 and ping 0. The test time and
        // server address are filled in both cases.
        const bool usable = reply.value->ping() > 0;
        store::NodeFields fields;
        fields.ok = usable ? 1 : -1;
        if (!usable)
            fields.speed = 0;
        fields.ping = reply.value->ping();
        fields.pingTestTime = QDateTime::currentSecsSinceEpoch();
        fields.serverIp = QString::fromStdString(reply.value->ip());
        // The caller receives the row the store returns after the update, not the one it passed
        // in.
        whenFinished(m_store.updateNodeFields(id, fields), this, [done, fail](Outcome<std::optional<store::OutboundHandler>> stored) {
            if (!stored.ok())
                return fail(stored.error);
            done.succeed(std::move(*stored.value));
        });
    });
    return done.future();
}

// --- Set-table watches ---

void CoreController::watchSetTables()
{
    // Watches that are already installed are kept, so a repeated call cannot push each change
    // twice. cancelSetTableWatches has to run before a new set can be installed.
    if (!m_watches.empty())
        return;
    for (SetTable table : kSetTables) {
        // Each table has its own flag, shared with its callback so that it outlives this loop. The
        // first notification turns it to false and returns; the second and later ones push.
        auto first = std::make_shared<bool>(true);
        m_watches.push_back(m_store.watchSetTable(table, this, [this, first, table] {
            if (std::exchange(*first, false))
                return;  // the current content, which the running core has
            appLogger().debug(setTableLogLabel(table));
            pushGeo();
        }));
    }
}

// Emptying the list also lets watchSetTables install new watches, whose first notifications are
// skipped again.
void CoreController::cancelSetTableWatches() { m_watches.clear(); }

// Builds the whole configuration but sends only its geo section. Started by a table change, it has
// no caller to report to, so an error is logged and shown, and the core is stopped so that it does
// not run on with outdated sets.
void CoreController::pushGeo()
{
    const auto fail = [this](const std::exception_ptr& error) {
        if (runEnded(error))
            return;
        const QString text = errorText(error);
        appLogger().error(QStringLiteral("updateGeo error"), text);
        showSnackbar(text);
        stopWithoutWaiting();
    };
    whenFinished(buildConfig(), this, [this, fail](Outcome<BuiltConfig> rebuilt) {
        if (!rebuilt.ok())
            return fail(rebuilt.error);
        UpdateGeoRequest request;
        *request.mutable_geo() = rebuilt.value->message.geo();
        whenFinished(queued<UpdateGeoResponse>(request, KALIRO_CALL(UpdateGeo)), this, [fail](Outcome<UpdateGeoResponse> reply) {
            if (!reply.ok())
                fail(reply.error);
        });
    });
}

}  // namespace kaliro::core_control
