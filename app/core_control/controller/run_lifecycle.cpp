/*
 * Takes the core through start, stop and restart and publishes one status for it, fed by the
 * runner's status stream and by polls. A start gets a new certificate, builds the configuration
 * with it, starts the runner and then applies the host changes; a stop ends the runner and then
 * undoes them. The runner's last status is kept apart from the published one, which is already
 * preparing while the runner still says disconnected. begin() has to come first, because status
 * changes, starts and stops call its hooks.
 */
#include "app/core_control/controller/run_lifecycle.h"

#include "app/core_control/config/core_config_builder.h"
#include "app/core_control/controller/host_changes.h"
#include "app/core_control/runner/elvo_windows_platform.h"
#include "app/base/app_logger.h"
#include "app/base/flow.h"
#include "app/base/localization.h"
#include "app/base/notifier.h"
#include "app/base/preference_store.h"
#include "app/base/report_error.h"

namespace kaliro::core_control {

namespace {

void showApprovalDialog()
{
    if (Notifier* shown = notifier())
        shown->showDialog(QString(),
                          tr2(QStringLiteral("Please enable Kaliro SystemExtension by going to System Settings -> General -> "
                                             "Login Items & Extensions -> Network Extensions"),
                              QStringLiteral("请前往[系统设置->通用->登录项与扩展->网络扩展]并开启 Kaliro SystemExtension")));
}

}  // namespace

RunLifecycle::RunLifecycle(QObject* context, ElvoWindowsPlatform& runner, CoreConfigBuilder& builder, PreferenceStore& prefs,
                           HostChanges& host, Setup setup)
    : m_context(context), m_runner(runner), m_builder(builder), m_prefs(prefs), m_host(host), m_setup(std::move(setup))
{
}

void RunLifecycle::begin(Hooks hooks)
{
    // Stored before subscribing, so that the first report finds the hooks set. The subscription
    // shares m_lastRunnerStatus with pollRunner(), so a change is handled once, whichever of the
    // two sees it first.
    m_hooks = std::move(hooks);
    m_runnerSubscription = m_runner.statusStream().subscribe(m_context, [this](const ElvoStatusUpdate& update) {
        if (m_lastRunnerStatus == update.status)
            return;
        m_lastRunnerStatus = update.status;
        onElvoStatus(update.status);
    });
}

void RunLifecycle::setStatus(ZuelStatus status)
{
    // Comes before the check for an unchanged status, so a repeated disconnected still drops the
    // client.
    if (status == ZuelStatus::disconnected)
        m_hooks.clientDropped();
    if (status == m_status)
        return;
    m_status = status;
    m_statusStream.publish(status);
}

ElvoStatus RunLifecycle::pollRunner()
{
    const ElvoStatus status = m_runner.status();
    if (m_lastRunnerStatus != status) {
        // Recorded before it is handled, so that a hook which polls again does not handle the same
        // change twice.
        m_lastRunnerStatus = status;
        onElvoStatus(status);
    }
    return status;
}

// The early return skips the hook as well as the status. Both callers have already recorded the
// report, so it is not replayed later; a start that fails has to set disconnected itself.
void RunLifecycle::onElvoStatus(ElvoStatus status)
{
    // A start owns the status until the runner moves away from disconnected.
    if (m_starting && m_status == ZuelStatus::preparing && status == ElvoStatus::disconnected)
        return;
    setStatus(zuelStatusOf(status));
    m_hooks.runnerReported(status);
}

QFuture<void> RunLifecycle::start()
{
    Completer<void> done;
    if (m_status != ZuelStatus::disconnected && m_status != ZuelStatus::preparing && !m_starting)
        pollRunner();  // a status left behind (a failed stop) must not block every later start
    // Tested after the poll, which may just have moved the status to disconnected. While a start
    // is under way a second one fails here and leaves the first untouched.
    if (m_status != ZuelStatus::disconnected || m_starting) {
        done.fail(QStringLiteral("cannot start when not disconnected"));
        return done.future();
    }
    m_hooks.starting();
    m_starting = true;
    setStatus(ZuelStatus::preparing);
    appLogger().debug(QStringLiteral("start"));
    runStart(done);
    return done.future();
}

void RunLifecycle::runStart(const Completer<void>& done)
{
    flow(m_context, m_setup.generateTls())
        .then([this](const zuel::tls::Certificate& tls) {
            m_certificate = tls;
            // During a start the status is not disconnected, so buildConfig() would otherwise take
            // the ports of the previous run for those of a running core.
            m_runConfig.reset();
            return m_builder.build(QByteArray::fromStdString(m_certificate->certificate()));
        })
        .then([this, done](const BuiltConfig& config) {
            m_grpcPort = config.message.grpc().port();
            appLogger().debug(QStringLiteral("db server port: ") + QString::number(config.message.serviceport()));
            const QString path = m_setup.configFilePath();
            if (path.isEmpty())
                throw std::runtime_error("the configuration file path is not known");
            // Set before the runner is started, so a buildConfig() call made while the core comes
            // up already gets this run's ports.
            m_runConfig = config.message;
            // This future is not handed back to the flow, so a runner failure is dealt with here;
            // the onFailure below covers the certificate, the build and the missing path.
            whenFinished(m_runner.start(config.message, path), m_context, [this, done, message = config.message](Outcome<void> started) {
                m_starting = false;
                if (started.ok())
                    return afterRunnerStart(done, message);
                // The runner has reported disconnected itself, unless it never got going.
                if (errorText(started.error).contains(QStringLiteral("needs user approval")))
                    showApprovalDialog();
                // Still preparing means onElvoStatus() ignored the disconnected report or none
                // came. Left like that, the status would make start() refuse every later attempt.
                if (m_status == ZuelStatus::preparing)
                    setStatus(ZuelStatus::disconnected);
                done.fail(started.error);
            });
        })
        .onFailure([this, done](const std::exception_ptr& error) {
            m_starting = false;
            setStatus(ZuelStatus::disconnected);
            done.fail(error);
        });
}

// The runner is up, but the caller's future waits for the host changes too. m_starting is already
// false here, so the runner's reports reach the status again.
void RunLifecycle::afterRunnerStart(const Completer<void>& done, const zuel::ElvoConfig& config)
{
    const InboundMode mode = m_prefs.inboundMode();
    const bool elevated = mode == InboundMode::tun && m_setup.runningAsAdmin();
    flow(m_context, m_host.applyForRun(config, mode, elevated))
        .then([done] {
            appLogger().debug(QStringLiteral("start done"));
            done.succeed();
        })
        .onFailure([this, done](const std::exception_ptr& error) {
            m_runner.stop();  // nobody waits for it: the start has failed either way
            done.fail(error);
        });
}

QFuture<void> RunLifecycle::stop()
{
    Completer<void> done;
    appLogger().debug(QStringLiteral("stop"));
    m_hooks.stopping();
    whenFinished(m_runner.stop(), m_context, [this, done](Outcome<void> stopped) {
        if (stopped.ok()) {
            // A disconnected status drops the client as well, so this hook can run more than once
            // for one stop.
            m_hooks.clientDropped();
            appLogger().debug(QStringLiteral("stop done"));
        } else {
            const QString text = errorText(stopped.error);
            appLogger().error(QStringLiteral("stop error"), text);
            reportError(QStringLiteral("stop error"), text);
            // After a failed stop the core may be running or gone; the poll brings the status in
            // line with the runner.
            pollRunner();
        }
        // The host changes are undone whether or not the runner stopped. The caller gets the
        // runner's outcome, not that of the undo.
        whenFinished(m_host.undo(), m_context, [done, stopped](Outcome<void>) { done.settle(stopped); });
    });
    return done.future();
}

// The future is dropped, but stop() itself still logs and reports a failure of the runner.
void RunLifecycle::stopWithoutWaiting() { stop(); }

// Disconnected counts as settled too, so a caller that needs a running core has to check for it
// afterwards.
QFuture<void> RunLifecycle::waitUntilSettled()
{
    if (m_status != ZuelStatus::connecting && m_status != ZuelStatus::preparing)
        return doneFuture();
    const auto settled = [](const ZuelStatus& status) {
        return status != ZuelStatus::connecting && status != ZuelStatus::preparing;
    };
    return flow(m_context, m_waits.firstValue<ZuelStatus>(m_statusStream, m_context, settled)).then([](ZuelStatus) {}).future();
}

QFuture<void> RunLifecycle::waitUntilStopped()
{
    // Asked first, because a runner that has already stopped may send no further update to wait
    // for.
    if (pollRunner() == ElvoStatus::disconnected)
        return doneFuture();
    const auto stopped = [](const ElvoStatusUpdate& update) { return update.status == ElvoStatus::disconnected; };
    return flow(m_context, m_waits.firstValue<ElvoStatusUpdate>(m_runner.statusStream(), m_context, stopped))
        .then([](const ElvoStatusUpdate&) {})
        .future();
}

QFuture<bool> RunLifecycle::whenConnected()
{
    // The answer comes from the runner at that moment, not from the status that ended the wait.
    return flow(m_context, waitUntilSettled()).then([this] { return pollRunner() == ElvoStatus::connected; }).future();
}

// Calls made during a restart share one follow-up. If A is running when B and C arrive, B creates
// the follow-up and C gets the same future, so three calls make two restarts. Joining A would not
// do, since A may already have built its configuration.
QFuture<void> RunLifecycle::restartCoalesced()
{
    if (m_restarting) {
        if (!m_followUp)
            m_followUp.emplace();
        return m_followUp->future();
    }
    m_restarting = true;
    Completer<void> done;
    runRestart(done);
    return done.future();
}

void RunLifecycle::runRestart(const Completer<void>& done)
{
    QFuture<void> restarted = flow(m_context, waitUntilSettled())
                                  .then([this] {
                                      // With no connected core there is nothing to restart, and
                                      // the call succeeds without starting one.
                                      if (pollRunner() != ElvoStatus::connected)
                                          return doneFuture();
                                      // start() refuses unless the status is disconnected, so the
                                      // runner must be seen to have stopped in between.
                                      return flow(m_context, stop())
                                          .then([this] { return waitUntilStopped(); })
                                          .then([this] { return start(); })
                                          .future();
                                  })
                                  .future();
    whenFinished(restarted, m_context, [this, done](Outcome<void> outcome) {
        done.settle(std::move(outcome));
        // Runs after a failed restart as well. The follow-up is taken out before its run begins,
        // so a call made during that run creates a new one, and m_restarting stays true throughout
        // so that no second chain starts beside it.
        if (m_followUp) {
            const Completer<void> next = *m_followUp;
            m_followUp.reset();
            return runRestart(next);
        }
        m_restarting = false;
    });
}

QFuture<BuiltConfig> RunLifecycle::buildConfig()
{
    std::optional<QByteArray> certificate;
    if (m_certificate)
        certificate = QByteArray::fromStdString(m_certificate->certificate());
    std::optional<RunningCorePorts> running;
    // m_runConfig outlives its run, so the status decides whether its ports still belong to a
    // core.
    if (m_runConfig && m_status != ZuelStatus::disconnected)
        running = RunningCorePorts::of(*m_runConfig);
    return m_builder.build(certificate, running);
}

}  // namespace kaliro::core_control
