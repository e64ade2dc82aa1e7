#pragma once

#include "app/core_control/api_client/elvo_status.h"
#include "app/core_control/controller/zuel_status.h"
#include "app/base/replay_stream.h"
#include "app/base/stream_waits.h"

#include "zuel/config.pb.h"
#include "zuel/tls.pb.h"

#include <QFuture>
#include <QObject>

#include <functional>
#include <optional>

namespace kaliro {
class PreferenceStore;
}

namespace kaliro::core_control {

class CoreConfigBuilder;
struct BuiltConfig;
class ElvoWindowsPlatform;
class HostChanges;

// One run of the core: start (TLS material, configuration built and stored, the
// runner started, then the host change of the inbound mode), stop (the runner, then
// the host changes undone also when it fails), the run's status following the
// runner, and restarts that never race one another.
class RunLifecycle {
public:
    // What the other parts do when the run moves on; each is called on the UI thread.
    struct Hooks {
        std::function<void()> starting;                  // a start begins (before `preparing`)
        std::function<void()> stopping;                  // a stop begins
        std::function<void()> clientDropped;             // the run's client is gone (disconnected, stopped)
        std::function<void(ElvoStatus)> runnerReported;  // the runner reported a new status, after it was taken over
    };
    struct Setup {
        std::function<QFuture<zuel::tls::Certificate>()> generateTls;
        std::function<bool()> runningAsAdmin;
        std::function<QString()> configFilePath;
    };

    RunLifecycle(QObject* context, ElvoWindowsPlatform& runner, CoreConfigBuilder& builder, PreferenceStore& prefs,
                 HostChanges& host, Setup setup);
    // Follows the runner's status from now on, telling the other parts through `hooks`.
    void begin(Hooks hooks);

    ZuelStatus status() const { return m_status; }
    const ReplayStream<ZuelStatus>& statusStream() const { return m_statusStream; }
    bool starting() const { return m_starting; }
    bool restarting() const { return m_restarting; }
    const std::optional<zuel::tls::Certificate>& certificate() const { return m_certificate; }
    std::optional<quint32> grpcPort() const { return m_grpcPort; }

    QFuture<void> start();
    QFuture<void> stop();
    // Stops without anybody waiting for it.
    void stopWithoutWaiting();
    QFuture<void> waitUntilSettled();
    QFuture<void> waitUntilStopped();
    // Whether the core is connected once its status has settled.
    QFuture<bool> whenConnected();
    // Stops and starts a connected core. A call while a restart runs may carry a
    // change that came too late for that restart's configuration: it asks for one
    // more restart after it and finishes with that one (any number of such calls
    // share it). `restarting` holds until the last of them is done, so that the
    // always-on restart never races them.
    QFuture<void> restartCoalesced();
    QFuture<BuiltConfig> buildConfig();
    // Polls the runner and takes its status over at once, so that the decision that
    // asked sees it; the same update arriving later on the runner's stream is then a
    // repetition.
    ElvoStatus pollRunner();

private:
    void onElvoStatus(ElvoStatus status);
    void setStatus(ZuelStatus status);
    void runStart(const Completer<void>& done);
    void afterRunnerStart(const Completer<void>& done, const zuel::ElvoConfig& config);
    void runRestart(const Completer<void>& done);

    QObject* m_context;
    ElvoWindowsPlatform& m_runner;
    CoreConfigBuilder& m_builder;
    PreferenceStore& m_prefs;
    HostChanges& m_host;
    Setup m_setup;
    Hooks m_hooks;

    ZuelStatus m_status = ZuelStatus::unknown;
    ReplayStream<ZuelStatus> m_statusStream{ZuelStatus::unknown};
    std::optional<ElvoStatus> m_lastRunnerStatus;
    StreamSubscription m_runnerSubscription;
    std::optional<zuel::tls::Certificate> m_certificate;
    std::optional<quint32> m_grpcPort;
    std::optional<zuel::ElvoConfig> m_runConfig;  // the configuration of the current run
    bool m_starting = false;
    bool m_restarting = false;
    std::optional<Completer<void>> m_followUp;  // the restart asked for while one runs
    StreamWaits m_waits;
};

}  // namespace kaliro::core_control
