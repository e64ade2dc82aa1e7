/*
 * Builds the controller and forwards its public calls to the parts that do the work. The
 * constructor fills in missing options, creates the parts and then connects the run's hooks to
 * them. After that, starting, stopping and restarting go to `run`, system proxy and DNS changes to
 * `host`, changes for the running core to `pushes`, and node usability and handler events to
 * `events`. A process-wide pointer gives other code access to one registered controller.
 */
#include "app/core_control/controller/core_controller.h"

#include "app/core_control/config/core_config_builder.h"
#include "app/core_control/controller/controller_links.h"
#include "app/core_control/controller/controller_parts.h"
#include "app/core_control/library/generate_tls.h"
#include "app/core_control/paths/app_paths.h"

#include <QNetworkInterface>

namespace kaliro::core_control {

namespace {

// Not owned. The destructor leaves it alone, so the owner has to pass null to setCoreController()
// when the controller goes away.
CoreController* g_controller = nullptr;

// Fills only the functions left empty, so a caller such as a test can replace one and keep the
// others. The parts can then call all four without checking them.
CoreControllerOptions withDefaults(CoreControllerOptions options)
{
    if (!options.generateTls)
        options.generateTls = [] { return generateTls(); };
    // Qt answers 0 for a name that belongs to no interface.
    if (!options.interfaceIndex)
        options.interfaceIndex = [](const QString& name) { return QNetworkInterface::interfaceIndexFromName(name); };
    // Unless the caller supplies a check, the process counts as not elevated.
    if (!options.runningAsAdmin)
        options.runningAsAdmin = [] { return false; };
    if (!options.configFilePath)
        options.configFilePath = [] { return configFilePath(); };
    return options;
}

}  // namespace

CoreController* coreController() { return g_controller; }
// The first registration holds: with A set, passing B changes nothing, and B is accepted only
// after a null has cleared A. A null clears the pointer whichever controller is registered.
void setCoreController(CoreController* controller)
{
    // Null: its owner lets it go (the end of a start-up's instances).
    if (!g_controller || !controller)
        g_controller = controller;
}

CoreController::CoreController(ElvoWindowsPlatform& runner, CoreConfigBuilder& builder, PreferenceStore& prefs,
                               store::AppDatabase& database, CoreControllerOptions options, QObject* parent)
    : QObject(parent)
{
    // Has to come before the parts are built, since their constructors take the functions out of
    // `options`.
    options = withDefaults(std::move(options));
    m_parts = std::make_unique<Parts>(this, runner, builder, prefs, database, options);
    // The hooks capture this reference. It stays valid because the parts live on the heap behind
    // m_parts and are not replaced afterwards.
    Parts& parts = *m_parts;
    // Called once every part exists, because the hooks reach into restart, pushes, events and
    // watches. They are matched to the fields of Hooks by position, so their order matters.
    parts.run.begin(RunLifecycle::Hooks{
        [&parts] {
            // Drops a restart that is still waiting on the timer, which would otherwise fire into
            // the run now beginning.
            parts.restart.cancel();
            parts.pushes.reset();  // every run talks to its own core
        },
        [&parts] {
            // Unlike dropClient(), this hook leaves the pushes alone and ends the table watches as
            // well.
            parts.events.cancel();
            parts.watches.cancel();
        },
        [&parts] { parts.dropClient(); },
        [&parts](ElvoStatus status) { parts.runnerReported(status); },
    });
    // The updater is optional; without one, handler changes are announced only by direct calls to
    // notifyHandlerChange(). The controller is the context, so the callback runs on its thread.
    if (options.subscriptionUpdater)
        parts.subscriptionUpdaterSubscription =
            options.subscriptionUpdater->listenForHandlerChanges(this, [this] { notifyHandlerChange(); });
}

CoreController::~CoreController()
{
    // Stream and watches are stopped while all parts are still alive; their callbacks use other
    // parts, which go away when m_parts is destroyed.
    m_parts->events.cancel();
    m_parts->watches.cancel();
}

ZuelStatus CoreController::status() const { return m_parts->run.status(); }
const ReplayStream<ZuelStatus>& CoreController::statusStream() const { return m_parts->run.statusStream(); }
QFuture<void> CoreController::start() { return m_parts->run.start(); }
QFuture<void> CoreController::stop() { return m_parts->run.stop(); }
QFuture<void> CoreController::waitUntilSettled() { return m_parts->run.waitUntilSettled(); }
QFuture<void> CoreController::waitUntilStopped() { return m_parts->run.waitUntilStopped(); }
// Shares restartCoalesced() with applyInboundMode(), so both requests take the same path through
// the run.
QFuture<void> CoreController::restartIfConnected() { return m_parts->run.restartCoalesced(); }
// A changed inbound mode takes effect through a restart, whereas applyProxyShare() and
// changeRoutingMode() go through the pushes.
QFuture<void> CoreController::applyInboundMode() { return m_parts->run.restartCoalesced(); }
QFuture<BuiltConfig> CoreController::buildConfig() { return m_parts->run.buildConfig(); }
bool CoreController::restarting() const { return m_parts->run.restarting(); }
const std::optional<zuel::tls::Certificate>& CoreController::certificate() const { return m_parts->run.certificate(); }
std::optional<quint32> CoreController::grpcPort() const { return m_parts->run.grpcPort(); }

// The host calls do not pass through the run or the client queue, so their order relative to
// queued core changes is not fixed here.
QFuture<void> CoreController::notifyShutdown() { return m_parts->host.notifyShutdown(); }
QFuture<void> CoreController::setSystemProxy(const zuel::ElvoConfig& config) { return m_parts->host.setSystemProxy(config); }
QFuture<void> CoreController::removeSystemProxy() { return m_parts->host.removeSystemProxy(); }
QFuture<void> CoreController::blockDns(const QString& deviceName) { return m_parts->host.blockDns(deviceName); }
QFuture<void> CoreController::unblockDns() { return m_parts->host.unblockDns(); }
bool CoreController::shutdownNoticed() const { return m_parts->host.shutdownNoticed(); }
bool CoreController::systemProxySet() const { return m_parts->host.systemProxySet(); }
// Sets the flag kept by the host part directly; changing the proxy itself is the work of
// setSystemProxy() and removeSystemProxy().
void CoreController::setSystemProxySet(bool set) { m_parts->host.setSystemProxySet(set); }
bool CoreController::dnsBlocked() const { return m_parts->host.dnsBlocked(); }

// One-way: nothing sets the flag back, so automatic restarts stay off for the life of this
// controller. A start() called directly is not held back by it.
void CoreController::setExiting() { m_parts->restart.setExiting(); }
bool CoreController::exiting() const { return m_parts->restart.exiting(); }

QFuture<void> CoreController::addGeoDomain(const QString& domainSetName, const zuel::common::geo::Domain& domain)
{
    return m_parts->pushes.addGeoDomain(domainSetName, domain);
}
QFuture<void> CoreController::removeGeoDomain(const QString& domainSetName, const zuel::common::geo::Domain& domain)
{
    return m_parts->pushes.removeGeoDomain(domainSetName, domain);
}
QFuture<void> CoreController::removeSelector(const QString& tag) { return m_parts->pushes.removeSelector(tag); }
QFuture<void> CoreController::updateSelectorFilter(const zuel::SelectorConfig& selector)
{
    return m_parts->pushes.updateSelectorFilter(selector);
}
QFuture<void> CoreController::changeSelector(const zuel::SelectorConfig& selector) { return m_parts->pushes.changeSelector(selector); }
QFuture<void> CoreController::updateSelectorBalancer(const QString& tag, zuel::BalanceStrategy strategy)
{
    return m_parts->pushes.updateSelectorBalancer(tag, strategy);
}
QFuture<void> CoreController::setFakeDns(bool enable) { return m_parts->pushes.setFakeDns(enable); }
// Both modes are handed over; the old one may be empty when there is no previous mode to name.
QFuture<void> CoreController::changeRoutingMode(const std::optional<RoutingMode>& oldMode, const RoutingMode& newMode)
{
    return m_parts->pushes.changeRoutingMode(oldMode, newMode);
}
QFuture<void> CoreController::applyProxyShare() { return m_parts->pushes.applyProxyShare(); }
QFuture<void> CoreController::setSubscriptionInterval(int minutes) { return m_parts->pushes.setSubscriptionInterval(minutes); }
QFuture<void> CoreController::setAutoSubscriptionUpdate(bool enable) { return m_parts->pushes.setAutoSubscriptionUpdate(enable); }
QFuture<void> CoreController::reportHandlerSpeed(const QString& tag, int speed) { return m_parts->pushes.reportHandlerSpeed(tag, speed); }
QFuture<void> CoreController::toggleLogAppId(bool enable) { return m_parts->pushes.toggleLogAppId(enable); }
QFuture<void> CoreController::disableUserLog() { return m_parts->pushes.disableUserLog(); }
QFuture<void> CoreController::enableUserLog() { return m_parts->pushes.enableUserLog(); }
std::shared_ptr<ServerStream<zuel::userlogger::UserLogMessage>>
CoreController::userLogStream(QObject* context, BatchedStreamHandlers<zuel::userlogger::UserLogMessage> handlers,
                              StreamPace pace)
{
    // The handlers arrive by value and are moved on, so they must not be used here after this
    // call.
    return m_parts->pushes.userLogStream(context, std::move(handlers), pace);
}
QFuture<int> CoreController::rttTestThroughCore(const QString& address, quint32 port)
{
    return m_parts->pushes.rttTestThroughCore(address, port);
}
// Also the target of the updater's callback set up in the constructor, so a subscription refresh
// and a direct call have the same effect.
QFuture<void> CoreController::notifyHandlerChange() { return m_parts->pushes.notifyHandlerChange(); }
QFuture<QStringList> CoreController::activeSelectorTags() { return m_parts->pushes.activeSelectorTags(); }

const ReplayStream<zuel::clientgrpc::HandlerBeingUsed>& CoreController::handlerInUseStream() const
{
    return m_parts->events.handlerInUseStream();
}
// The node list is passed as a plain pointer; its owner should detach the same pointer before the
// list is destroyed.
void CoreController::attachNodeList(NodeReloadTarget* nodeList) { m_parts->events.attachNodeList(nodeList); }
void CoreController::detachNodeList(NodeReloadTarget* nodeList) { m_parts->events.detachNodeList(nodeList); }
// The result is optional, so callers must handle a finished future that holds no node.
QFuture<std::optional<store::OutboundHandler>> CoreController::updateHandlerUsability(const store::OutboundHandler& node)
{
    return m_parts->events.usability().update(node);
}
// Works in two stages: the outer future yields a second one, and only that carries the node. A
// caller that waits for the outer future alone does not have the result yet.
QFuture<QFuture<std::optional<store::OutboundHandler>>> CoreController::testHandlerUsability(const store::OutboundHandler& node)
{
    return m_parts->events.usability().test(node);
}

}  // namespace kaliro::core_control
