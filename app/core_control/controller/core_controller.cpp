#include "app/core_control/controller/core_controller.h"

#include "app/core_control/paths/app_paths.h"
#include "app/core_control/library/generate_tls.h"
#include "app/core_control/channels/system_proxy.h"
#include "app/base/app_logger.h"
#include "app/base/localization.h"
#include "app/base/notifier.h"
#include "app/base/report_error.h"

#include <QNetworkInterface>

namespace kaliro::core_control {

namespace {

const QString kBypassList = QStringLiteral(
    "localhost;127.*;10.*;172.16.*;172.17.*;172.18.*;172.19.*;172.20.*;172.21.*;172.22.*;172.23.*;172.24.*;"
    "172.25.*;172.26.*;172.27.*;172.28.*;172.29.*;172.30.*;172.31.*;192.168.*");

CoreController* g_controller = nullptr;

void showApprovalDialog()
{
    if (Notifier* shown = notifier())
        shown->showDialog(QString(),
                          tr2(QStringLiteral("Please enable Kaliro SystemExtension by going to System Settings -> General -> "
                                             "Login Items & Extensions -> Network Extensions"),
                              QStringLiteral("请前往[系统设置->通用->登录项与扩展->网络扩展]并开启 Kaliro SystemExtension")));
}

}  // namespace

CoreController* coreController() { return g_controller; }
void setCoreController(CoreController* controller)
{
    if (!g_controller)
        g_controller = controller;
}

CoreController::CoreController(ElvoWindowsPlatform& runner, CoreConfigBuilder& builder, PreferenceStore& prefs,
                               store::AppDatabase& database, CoreControllerOptions options, QObject* parent)
    : QObject(parent),
      m_runner(runner),
      m_builder(builder),
      m_prefs(prefs),
      m_store(database),
      m_options(std::move(options)),
      m_nextPause(m_options.restartPause),
      m_connector([this]() -> std::optional<ClientServiceTarget> {
          if (!m_certificate)
              return std::nullopt;
          ClientServiceTarget target;
          target.certificate = *m_certificate;
          target.port = static_cast<int>(m_grpcPort.value_or(0));
          return target;
      }),
      m_queue(m_connection)
{
    if (!m_options.generateTls)
        m_options.generateTls = [] { return generateTls(); };
    if (!m_options.interfaceIndex)
        m_options.interfaceIndex = [](const QString& name) { return QNetworkInterface::interfaceIndexFromName(name); };
    if (!m_options.runningAsAdmin)
        m_options.runningAsAdmin = [] { return false; };
    if (!m_options.configFilePath)
        m_options.configFilePath = [] { return configFilePath(); };

    m_restartTimer.setSingleShot(true);
    connect(&m_restartTimer, &QTimer::timeout, this, &CoreController::startAutomatically);

    m_runnerSubscription = m_runner.statusStream().subscribe(this, [this](const ElvoStatusUpdate& update) {
        if (m_lastRunnerStatus == update.status)
            return;
        m_lastRunnerStatus = update.status;
        onElvoStatus(update.status);
    });
    if (m_options.subscriptionUpdater)
        m_subscriptionUpdaterSubscription =
            m_options.subscriptionUpdater->listenForHandlerChanges(this, [this] { notifyHandlerChange(); });
}

CoreController::~CoreController()
{
    cancelCommunicate();
    cancelSetTableWatches();
}

void CoreController::setStatus(ZuelStatus status)
{
    if (status == ZuelStatus::disconnected)
        dropClient();
    if (status == m_status)
        return;
    m_status = status;
    m_statusStream.publish(status);
}

void CoreController::dropClient()
{
    cancelCommunicate();
    m_queue.reset();
}

ElvoStatus CoreController::pollRunner()
{
    const ElvoStatus status = m_runner.status();
    // Taken over at once, so that the decision that asked sees it; the same update
    // arriving later on the runner's stream is then a repetition.
    if (m_lastRunnerStatus != status) {
        m_lastRunnerStatus = status;
        onElvoStatus(status);
    }
    return status;
}

void CoreController::onElvoStatus(ElvoStatus status)
{
    // A start owns the status until the runner moves away from disconnected.
    if (m_starting && m_status == ZuelStatus::preparing && status == ElvoStatus::disconnected)
        return;
    setStatus(zuelStatusOf(status));
    if (status == ElvoStatus::connected) {
        m_restartImmediately = true;
        m_nextPause = m_options.restartPause;
        watchCommunicate();
        if (m_status == ZuelStatus::connected)
            watchSetTables();
    } else if (status == ElvoStatus::disconnected) {
        cancelCommunicate();
        cancelSetTableWatches();
        maybeRestartAlwaysOn();
    }
}

void CoreController::maybeRestartAlwaysOn()
{
    if (!m_prefs.connect() || !m_prefs.alwaysOn() || m_restarting || m_exiting || m_restartTimer.isActive())
        return;
    std::chrono::milliseconds pause = 0ms;
    if (m_restartImmediately) {
        m_restartImmediately = false;
    } else {
        pause = m_nextPause;
        m_nextPause = std::min(m_nextPause * 2, m_options.restartPauseLimit);
    }
    m_restartTimer.start(pause);
}

void CoreController::startAutomatically()
{
    if (!m_prefs.connect() || !m_prefs.alwaysOn() || m_restarting || m_exiting)
        return;
    if (m_starting) {
        // A start is still finishing; look again once it has.
        m_restartTimer.start(m_nextPause);
        return;
    }
    whenFinished(start(), this, [this](Outcome<void> started) {
        if (started.ok())
            return;
        appLogger().warning(QStringLiteral("always-on start error"), errorText(started.error));
        // Not every failure makes the runner report again (a failed build never
        // reaches it): the next try is scheduled here, at most one at a time.
        if (m_status == ZuelStatus::disconnected)
            maybeRestartAlwaysOn();
    });
}

void CoreController::setExiting()
{
    m_exiting = true;
    m_restartTimer.stop();
}

QFuture<void> CoreController::start()
{
    Completer<void> done;
    if (m_status != ZuelStatus::disconnected && m_status != ZuelStatus::preparing && !m_starting)
        pollRunner();  // a status left behind (a failed stop) must not block every later start
    if (m_status != ZuelStatus::disconnected || m_starting) {
        done.fail(QStringLiteral("cannot start when not disconnected"));
        return done.future();
    }
    m_restartTimer.stop();
    m_starting = true;
    m_queue.reset();  // every run talks to its own core
    setStatus(ZuelStatus::preparing);
    appLogger().debug(QStringLiteral("start"));
    runStart(done);
    return done.future();
}

void CoreController::runStart(const Completer<void>& done)
{
    const auto failPreparing = [this, done](std::exception_ptr error) {
        m_starting = false;
        setStatus(ZuelStatus::disconnected);
        done.fail(error);
    };
    whenFinished(m_options.generateTls(), this, [this, done, failPreparing](Outcome<zuel::tls::Certificate> tls) {
        if (!tls.ok())
            return failPreparing(tls.error);
        m_certificate = *tls.value;
        m_runConfig.reset();
        const QByteArray certificate = QByteArray::fromStdString(m_certificate->certificate());
        whenFinished(m_builder.build(certificate), this, [this, done, failPreparing](Outcome<BuiltConfig> built) {
            if (!built.ok())
                return failPreparing(built.error);
            const BuiltConfig config = std::move(*built.value);
            m_grpcPort = config.message.grpc().port();
            appLogger().debug(QStringLiteral("db server port: ") + QString::number(config.message.serviceport()));
            const QString path = m_options.configFilePath();
            if (path.isEmpty())
                return failPreparing(std::make_exception_ptr(std::runtime_error("the configuration file path is not known")));
            m_runConfig = config.message;
            whenFinished(m_runner.start(config.message, path), this, [this, done, config](Outcome<void> started) {
                m_starting = false;
                if (!started.ok()) {
                    // The runner has reported disconnected itself, unless it never got going.
                    if (errorText(started.error).contains(QStringLiteral("needs user approval")))
                        showApprovalDialog();
                    if (m_status == ZuelStatus::preparing)
                        setStatus(ZuelStatus::disconnected);
                    done.fail(started.error);
                    return;
                }
                afterRunnerStart(done, config);
            });
        });
    });
}

void CoreController::afterRunnerStart(const Completer<void>& done, const BuiltConfig& config)
{
    const InboundMode mode = m_prefs.inboundMode();
    const auto stopAndFail = [this, done](const QString& tag, std::exception_ptr error) {
        reportError(tag, errorText(error));
        whenFinished(m_runner.stop(), this, [](Outcome<void>) {});
        done.fail(error);
    };
    if (mode == InboundMode::systemProxy && !m_shutdownNoticed) {
        whenFinished(setSystemProxy(config.message), this, [this, done, stopAndFail](Outcome<void> set) {
            if (!set.ok())
                return stopAndFail(QStringLiteral("start setSystemProxy"), set.error);
            m_systemProxySet = true;
            appLogger().debug(QStringLiteral("start done"));
            done.succeed();
        });
        return;
    }
    if (mode == InboundMode::tun && m_options.runningAsAdmin()) {
        const QString device = QString::fromStdString(config.message.tun().device().name());
        whenFinished(blockDns(device), this, [this, done, stopAndFail](Outcome<void> blocked) {
            if (!blocked.ok())
                return stopAndFail(QStringLiteral("start block dns"), blocked.error);
            m_dnsBlocked = true;
            appLogger().debug(QStringLiteral("start done"));
            done.succeed();
        });
        return;
    }
    appLogger().debug(QStringLiteral("start done"));
    done.succeed();
}

QFuture<void> CoreController::stop()
{
    Completer<void> done;
    appLogger().debug(QStringLiteral("stop"));
    cancelCommunicate();
    cancelSetTableWatches();
    whenFinished(m_runner.stop(), this, [this, done](Outcome<void> stopped) {
        if (stopped.ok()) {
            dropClient();
            appLogger().debug(QStringLiteral("stop done"));
        } else {
            const QString text = errorText(stopped.error);
            appLogger().error(QStringLiteral("stop error"), text);
            reportError(QStringLiteral("stop error"), text);
            pollRunner();
        }
        whenFinished(undoHostChanges(), this, [done, stopped](Outcome<void>) {
            if (stopped.ok())
                done.succeed();
            else
                done.fail(stopped.error);
        });
    });
    return done.future();
}

QFuture<void> CoreController::undoHostChanges()
{
    // Each undo on its own: a failed one leaves its flag set for the exit clean-up
    // and does not keep the other from running.
    Completer<void> done;
    const auto undoDns = [this, done] {
        if (!m_dnsBlocked)
            return done.succeed();
        whenFinished(unblockDns(), this, [this, done](Outcome<void> undone) {
            if (undone.ok()) {
                m_dnsBlocked = false;
            } else {
                const QString text = errorText(undone.error);
                appLogger().error(QStringLiteral("undoBlockDns error"), text);
                reportError(QStringLiteral("undoBlockDns error"), text);
                showSnackbar(tr2(QStringLiteral("Failed to remove the WFP filter for blocking dns traffic of primary NIC, "
                                                "please close this app which can remove the filter"),
                                 QStringLiteral("移除WFP设置失败，请关闭此应用，WFP设置将在应用关闭后自动移除")));
            }
            done.succeed();
        });
    };
    if (!m_systemProxySet) {
        undoDns();
        return done.future();
    }
    whenFinished(removeSystemProxy(), this, [this, undoDns](Outcome<void> removed) {
        if (removed.ok()) {
            m_systemProxySet = false;
        } else {
            const QString text = errorText(removed.error);
            appLogger().error(QStringLiteral("removeSystemProxy error"), text);
            reportError(QStringLiteral("removeSystemProxy error"), text);
            showSnackbar(tr2(QStringLiteral("Failed to remove system proxy, please remove it mannually at Settings > System Proxy."),
                             QStringLiteral("移除系统代理失败，请手动在设置中移除")));
        }
        undoDns();
    });
    return done.future();
}

QFuture<void> CoreController::notifyShutdown()
{
    m_shutdownNoticed = true;
    appLogger().debug(QStringLiteral("notifyShutdown"));
    if (!m_systemProxySet)
        return doneFuture();
    Completer<void> done;
    whenFinished(removeSystemProxy(), this, [this, done](Outcome<void> removed) {
        if (!removed.ok())
            return done.fail(removed.error);
        m_systemProxySet = false;
        done.succeed();
    });
    return done.future();
}

QFuture<void> CoreController::setSystemProxy(const zuel::ElvoConfig& config)
{
    for (const zuel::ProxyInboundConfig& inbound : config.inboundmanager().handlers()) {
        if (inbound.tag() != "http")
            continue;
        SystemProxySettings settings;
        settings.server = QStringLiteral("127.0.0.1:") + QString::number(inbound.port());
        settings.bypass = kBypassList;
        return SystemProxy::setSystemProxy(settings);
    }
    return failedFuture<void>(std::make_exception_ptr(std::runtime_error("the configuration has no http inbound")));
}

QFuture<void> CoreController::removeSystemProxy() { return SystemProxy::removeSystemProxy(); }

QFuture<void> CoreController::blockDns(const QString& deviceName)
{
    const int index = m_options.interfaceIndex(deviceName);
    if (index <= 0)
        return failedFuture<void>(
            std::make_exception_ptr(std::runtime_error(("no network interface named " + deviceName).toStdString())));
    if (!m_options.hostApi)
        return failedFuture<void>(std::make_exception_ptr(std::runtime_error("the host API is not available")));
    return m_options.hostApi->disableDNS(index);
}

QFuture<void> CoreController::unblockDns()
{
    if (!m_options.hostApi)
        return failedFuture<void>(std::make_exception_ptr(std::runtime_error("the host API is not available")));
    return m_options.hostApi->undoDisableDNS();
}

QFuture<void> CoreController::waitUntilSettled()
{
    if (m_status != ZuelStatus::connecting && m_status != ZuelStatus::preparing)
        return doneFuture();
    Completer<void> done;
    whenFinished(m_waits.firstValue<ZuelStatus>(m_statusStream, this,
                                                [](const ZuelStatus& status) {
                                                    return status != ZuelStatus::connecting && status != ZuelStatus::preparing;
                                                }),
                 this, [done](Outcome<ZuelStatus>) { done.succeed(); });
    return done.future();
}

QFuture<void> CoreController::waitUntilStopped()
{
    if (pollRunner() == ElvoStatus::disconnected)
        return doneFuture();
    Completer<void> done;
    whenFinished(m_waits.firstValue<ElvoStatusUpdate>(
                     m_runner.statusStream(), this,
                     [](const ElvoStatusUpdate& update) { return update.status == ElvoStatus::disconnected; }),
                 this, [done](Outcome<ElvoStatusUpdate>) { done.succeed(); });
    return done.future();
}

QFuture<void> CoreController::restartIfConnected() { return restartGuarded(); }

QFuture<void> CoreController::applyInboundMode() { return restartGuarded(); }

QFuture<void> CoreController::restartGuarded()
{
    if (m_restarting)
        return doneFuture();
    m_restarting = true;
    Completer<void> done;
    const auto finish = [this, done](std::exception_ptr error) {
        m_restarting = false;
        if (error)
            done.fail(error);
        else
            done.succeed();
    };
    whenFinished(waitUntilSettled(), this, [this, finish](Outcome<void>) {
        if (pollRunner() != ElvoStatus::connected)
            return finish(nullptr);
        whenFinished(stop(), this, [this, finish](Outcome<void> stopped) {
            if (!stopped.ok())
                return finish(stopped.error);
            whenFinished(waitUntilStopped(), this, [this, finish](Outcome<void>) {
                whenFinished(start(), this, [finish](Outcome<void> started) { finish(started.error); });
            });
        });
    });
    return done.future();
}

QFuture<BuiltConfig> CoreController::buildConfig()
{
    std::optional<QByteArray> certificate;
    if (m_certificate)
        certificate = QByteArray::fromStdString(m_certificate->certificate());
    std::optional<RunningCorePorts> running;
    if (m_runConfig && m_status != ZuelStatus::disconnected)
        running = RunningCorePorts::of(*m_runConfig);
    return m_builder.build(certificate, running);
}

}  // namespace kaliro::core_control
