#pragma once

#include "app/core_control/api_client/client_service_connector.h"
#include "app/core_control/config/core_config_builder.h"
#include "app/core_control/controller/client_service_queue.h"
#include "app/core_control/controller/controller_links.h"
#include "app/core_control/controller/core_store_access.h"
#include "app/core_control/controller/status_waits.h"
#include "app/core_control/controller/zuel_status.h"
#include "app/core_control/api_client/grpc_call.h"
#include "app/core_control/channels/host_channel_clients.h"
#include "app/core_control/channels/message_app_api.h"
#include "app/core_control/runner/elvo_windows_platform.h"
#include "app/base/preference_store.h"
#include "app/base/replay_stream.h"

#include "zuel/api.pb.h"
#include "zuel/clientgrpc.grpc.pb.h"
#include "zuel/tls.pb.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kaliro::core_control {

using namespace std::chrono_literals;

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
};

// The app-wide owner of the proxy core's run: starts and stops it through the
// runner, publishes the run's status, points the system proxy at the core or has
// the host block DNS outside the tunnel and undoes both, restarts the core when the
// user wants it always on, and pushes the user's changes into the running core over
// its ClientService. UI thread; one instance for the life of the process.
class CoreController : public QObject, public ShutdownNoticeReceiver {
    Q_OBJECT
public:
    CoreController(ElvoWindowsPlatform& runner, CoreConfigBuilder& builder, PreferenceStore& prefs,
                   store::AppDatabase& database, CoreControllerOptions options, QObject* parent = nullptr);
    ~CoreController() override;

    // --- Lifecycle ---
    ZuelStatus status() const { return m_status; }
    // Replay-latest, seeded unknown.
    const ReplayStream<ZuelStatus>& statusStream() const { return m_statusStream; }

    // Fails with "cannot start when not disconnected", the TLS, build or runner
    // error, or the system-proxy or DNS-block error (the core is then stopped again).
    QFuture<void> start();
    // Undoes the system proxy and the DNS block also when the runner fails to stop;
    // fails with the runner's error.
    QFuture<void> stop();
    QFuture<void> waitUntilSettled();
    QFuture<void> waitUntilStopped();
    // Stops and starts a connected core, once at a time.
    QFuture<void> restartIfConnected();
    // A connected core is restarted with the inbound mode now stored.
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
    bool exiting() const { return m_exiting; }

    bool shutdownNoticed() const { return m_shutdownNoticed; }
    bool systemProxySet() const { return m_systemProxySet; }
    // The exit clean-up removes the system proxy itself and then clears the flag.
    void setSystemProxySet(bool set) { m_systemProxySet = set; }
    bool dnsBlocked() const { return m_dnsBlocked; }
    bool restarting() const { return m_restarting; }
    const std::optional<zuel::tls::Certificate>& certificate() const { return m_certificate; }
    std::optional<quint32> grpcPort() const { return m_grpcPort; }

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
    // The connection log's stream; no state check.
    std::shared_ptr<ServerStream<zuel::userlogger::UserLogMessage>> userLogStream(
        QObject* context, ServerStream<zuel::userlogger::UserLogMessage>::Handlers handlers);
    // Fails with "not connected" unless the core is connected.
    QFuture<int> rttTestThroughCore(const QString& address, quint32 port);
    // The stored nodes changed: the running core takes them anew.
    QFuture<void> notifyHandlerChange();

    // The selector tags the current routing mode uses.
    QFuture<QStringList> activeSelectorTags();

    // --- Events of the running core ---
    // Replay-latest, empty at first; an empty message means no node is in use.
    const ReplayStream<zuel::clientgrpc::HandlerBeingUsed>& handlerInUseStream() const { return m_handlerInUse; }
    void attachNodeList(NodeReloadTarget* nodeList) { m_nodeList = nodeList; }
    void detachNodeList(NodeReloadTarget* nodeList)
    {
        if (m_nodeList == nodeList)
            m_nodeList = nullptr;
    }
    // Re-tests a node through the API server and stores the result; none on failure.
    QFuture<std::optional<store::OutboundHandler>> updateHandlerUsability(const store::OutboundHandler& node);

    bool communicateOpen() const { return static_cast<bool>(m_communicate); }
    bool setTablesWatched() const { return !m_watches.empty(); }

private:
    void onElvoStatus(ElvoStatus status);
    void setStatus(ZuelStatus status);
    // Polls the runner and takes its status over.
    ElvoStatus pollRunner();
    void dropClient();
    void maybeRestartAlwaysOn();
    void startAutomatically();
    QFuture<void> restartGuarded();
    void runStart(const Completer<void>& done);
    void afterRunnerStart(const Completer<void>& done, const BuiltConfig& config);
    QFuture<void> undoHostChanges();

    // Live changes.
    QFuture<bool> whenConnected();
    void stopWithoutWaiting();
    QFuture<bool> whenTagActive(const QString& tag);
    template <typename Response, typename Request, typename Start>
    QFuture<Response> queued(const Request& request, Start start)
    {
        return m_queue.enqueue<Response>(request, start);
    }
    template <typename Response, typename Request, typename Start>
    QFuture<void> pushThenRebuild(const QString& debugText, const std::optional<QString>& tag, Request request, Start start,
                                  std::function<void()> afterSuccess = {});
    // A geo-domain change: a failed request is logged under `failureTag`, shown, and stops the core.
    template <typename Start>
    QFuture<void> pushGeoDomain(const QString& failureTag, const zuel::clientgrpc::GeoDomainRequest& request, Start start);
    // A change the caller does not wait for; its failure is only logged.
    template <typename Response, typename Request, typename Start>
    QFuture<void> pushUnawaited(const QString& failureTag, const Request& request, Start start);
    void watchCommunicate();
    void cancelCommunicate();
    void onCommunicateMessage(const zuel::clientgrpc::CommunicateMessage& message);
    void onCommunicateError(const std::exception_ptr& error);
    void onHandlerError(const zuel::clientgrpc::HandlerError& handlerError);
    void watchSetTables();
    void cancelSetTableWatches();
    void pushGeo();

    ElvoWindowsPlatform& m_runner;
    CoreConfigBuilder& m_builder;
    PreferenceStore& m_prefs;
    CoreStoreAccess m_store;
    CoreControllerOptions m_options;

    ZuelStatus m_status = ZuelStatus::unknown;
    ReplayStream<ZuelStatus> m_statusStream{ZuelStatus::unknown};
    std::optional<ElvoStatus> m_lastRunnerStatus;
    StreamSubscription m_runnerSubscription;
    StreamSubscription m_subscriptionUpdaterSubscription;

    std::optional<zuel::tls::Certificate> m_certificate;
    std::optional<quint32> m_grpcPort;
    std::optional<zuel::ElvoConfig> m_runConfig;  // the configuration of the current run
    bool m_shutdownNoticed = false;
    bool m_systemProxySet = false;
    bool m_dnsBlocked = false;
    bool m_restarting = false;
    bool m_exiting = false;
    bool m_starting = false;

    // Always-on restart: immediate after a run that reached connected (and at
    // launch), otherwise after a pause that grows while starts keep failing.
    bool m_restartImmediately = true;
    std::chrono::milliseconds m_nextPause;
    QTimer m_restartTimer;

    ClientServiceConnector m_connector;
    ClientConnection m_connection{m_connector};
    ClientServiceQueue m_queue;
    std::shared_ptr<ServerStream<zuel::clientgrpc::CommunicateMessage>> m_communicate;
    std::vector<StreamSubscription> m_watches;
    ReplayStream<zuel::clientgrpc::HandlerBeingUsed> m_handlerInUse;
    NodeReloadTarget* m_nodeList = nullptr;
    StreamWaits m_waits;
};

// The global controller, set once by the start-up sequence.
CoreController* coreController();
void setCoreController(CoreController* controller);

}  // namespace kaliro::core_control
