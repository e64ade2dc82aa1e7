#pragma once

#include "app/core_control/api_client/stream_handlers.h"
#include "app/core_control/channels/message_app_api.h"
#include "app/core_control/controller/zuel_status.h"
#include "app/base/preference_store.h"
#include "app/base/replay_stream.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace zuel {
class ElvoConfig;
class SelectorConfig;
enum BalanceStrategy : int;
namespace api {
class HandlerUsableRequest;
class HandlerUsableResponse;
}  // namespace api
namespace clientgrpc {
class HandlerBeingUsed;
}
namespace common::geo {
class Domain;
}
namespace tls {
class Certificate;
}
namespace userlogger {
class UserLogMessage;
}
}  // namespace zuel

namespace kaliro {
class SingleShotTimer;
}

namespace kaliro::store {
class AppDatabase;
struct OutboundHandler;
}  // namespace kaliro::store

namespace kaliro::core_control {

using namespace std::chrono_literals;

class CoreConfigBuilder;
struct BuiltConfig;
class ElvoWindowsPlatform;
class NodeReloadTarget;
template <typename Response>
class ServerStream;
class SubscriptionUpdaterLink;
class WindowsHostApi;

// What the core controller uses besides the runner, the builder, the preferences
// and the store. Every function may be left empty where a test does not need it.
struct CoreControllerOptions {
    // The host's DNS-leak guard (the global windowsHostApi in the application).
    WindowsHostApi* hostApi = nullptr;
    // Fresh TLS material for each run; by default from the core library.
    std::function<QFuture<zuel::tls::Certificate>()> generateTls;
    // Api.HandlerUsable of the API server (CoreClient::handlerUsable).
    std::function<QFuture<zuel::api::HandlerUsableResponse>(const zuel::api::HandlerUsableRequest&)> handlerUsable;
    // The index of the network interface of that name, 0 when there is none; by
    // default the system's interface list.
    std::function<int(const QString& name)> interfaceIndex;
    // Whether the process runs elevated (the start-up sequence's runningAsAdmin).
    std::function<bool()> runningAsAdmin;
    // Where the configuration the runner starts from is stored; empty when unknown.
    std::function<QString()> configFilePath;
    SubscriptionUpdaterLink* subscriptionUpdater = nullptr;
    // The always-on restart after failed starts: the first pause, doubled after
    // each further failure up to the limit.
    std::chrono::milliseconds restartPause = 5s;
    std::chrono::milliseconds restartPauseLimit = 5min;
    // The timer of those pauses, owned by the caller; none: a QTimer of the controller's.
    SingleShotTimer* restartTimer = nullptr;
};

// The app-wide owner of the proxy core's run: starts and stops it through the
// runner, publishes the run's status, points the system proxy at the core or has
// the host block DNS outside the tunnel and undoes both, restarts the core when the
// user wants it always on, and pushes the user's changes into the running core over
// its ClientService. UI thread; one instance for the life of the process.
//
// It puts together one part per responsibility (controller/README.md): the run
// (RunLifecycle), the host changes (HostChanges), the always-on restart
// (AlwaysOnRestart), the live pushes (LivePushes), the core's event stream
// (CoreEvents) and the set-table watches (SetTableWatches).
class CoreController : public QObject, public ShutdownNoticeReceiver {
    Q_OBJECT
public:
    CoreController(ElvoWindowsPlatform& runner, CoreConfigBuilder& builder, PreferenceStore& prefs,
                   store::AppDatabase& database, CoreControllerOptions options, QObject* parent = nullptr);
    ~CoreController() override;

    // --- Lifecycle ---
    ZuelStatus status() const;
    // Replay-latest, seeded unknown.
    const ReplayStream<ZuelStatus>& statusStream() const;

    // Fails with "cannot start when not disconnected", the TLS, build or runner
    // error, or the system-proxy or DNS-block error (the core is then stopped again).
    QFuture<void> start();
    // Undoes the system proxy and the DNS block also when the runner fails to stop;
    // fails with the runner's error.
    QFuture<void> stop();
    QFuture<void> waitUntilSettled();
    QFuture<void> waitUntilStopped();
    // Stops and starts a connected core. A call while a restart runs (of either kind)
    // gets one more restart after it, which its future waits for: a change stored
    // during a restart always reaches the core.
    QFuture<void> restartIfConnected();
    // A connected core is restarted with the inbound mode now stored; the same
    // coalesced restart as restartIfConnected.
    QFuture<void> applyInboundMode();
    // Builds and stores the configuration with this run's certificate; while a core
    // runs, the run's ports are kept.
    QFuture<BuiltConfig> buildConfig();
    // Windows is logging off or shutting down: the system proxy is removed and never set again.
    QFuture<void> notifyShutdown() override;

    QFuture<void> setSystemProxy(const zuel::ElvoConfig& config);
    QFuture<void> removeSystemProxy();
    QFuture<void> blockDns(const QString& deviceName);
    QFuture<void> unblockDns();

    // The application is exiting: no automatic restart any more. The connect
    // preference is left as it is, so the next launch connects again.
    void setExiting();
    bool exiting() const;

    bool shutdownNoticed() const;
    bool systemProxySet() const;
    // The exit clean-up removes the system proxy itself and then clears the flag.
    void setSystemProxySet(bool set);
    bool dnsBlocked() const;
    bool restarting() const;
    const std::optional<zuel::tls::Certificate>& certificate() const;
    std::optional<quint32> grpcPort() const;

    // --- Live changes (each does nothing unless the core is connected) ---
    QFuture<void> addGeoDomain(const QString& domainSetName, const zuel::common::geo::Domain& domain);
    QFuture<void> removeGeoDomain(const QString& domainSetName, const zuel::common::geo::Domain& domain);
    QFuture<void> removeSelector(const QString& tag);
    QFuture<void> updateSelectorFilter(const zuel::SelectorConfig& selector);
    QFuture<void> changeSelector(const zuel::SelectorConfig& selector);
    QFuture<void> updateSelectorBalancer(const QString& tag, zuel::BalanceStrategy strategy);
    QFuture<void> setFakeDns(bool enable);
    QFuture<void> changeRoutingMode(const std::optional<RoutingMode>& oldMode, const RoutingMode& newMode);
    QFuture<void> applyProxyShare();
    QFuture<void> setSubscriptionInterval(int minutes);
    QFuture<void> setAutoSubscriptionUpdate(bool enable);
    QFuture<void> reportHandlerSpeed(const QString& tag, int speed);
    QFuture<void> toggleLogAppId(bool enable);
    QFuture<void> disableUserLog();
    // Switches a connected core's log on: a core started with it off sends no record
    // until told. Not awaited, like disableUserLog; does nothing unless connected.
    QFuture<void> enableUserLog();
    // The connection log's stream, its records handed over once per tick of `pace`; no
    // state check.
    std::shared_ptr<ServerStream<zuel::userlogger::UserLogMessage>> userLogStream(
        QObject* context, BatchedStreamHandlers<zuel::userlogger::UserLogMessage> handlers, StreamPace pace);
    // Fails with "not connected" unless the core is connected.
    QFuture<int> rttTestThroughCore(const QString& address, quint32 port);
    // The stored nodes changed: the running core takes them anew.
    QFuture<void> notifyHandlerChange();

    // The selector tags the current routing mode uses.
    QFuture<QStringList> activeSelectorTags();

    // --- Events of the running core ---
    // Replay-latest, empty at first; an empty message means no node is in use.
    const ReplayStream<zuel::clientgrpc::HandlerBeingUsed>& handlerInUseStream() const;
    void attachNodeList(NodeReloadTarget* nodeList);
    void detachNodeList(NodeReloadTarget* nodeList);
    // Re-tests a node through the API server and stores the result; none on failure.
    QFuture<std::optional<store::OutboundHandler>> updateHandlerUsability(const store::OutboundHandler& node);
    // The same, ending when the API server has answered; its value ends with the
    // stored row (results are stored once per tick).
    QFuture<QFuture<std::optional<store::OutboundHandler>>> testHandlerUsability(const store::OutboundHandler& node);

private:
    friend class CoreControllerTestAccess;
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

// The global controller, set once by the start-up sequence (not owned); null clears it.
CoreController* coreController();
void setCoreController(CoreController* controller);

}  // namespace kaliro::core_control
