/*
 * Keeps one run status for the core, and the runner that goes with it, from two sources: the
 * status text that polls read from the library, and the outcome of the starts and stops begun
 * here. Both go through setStatus, which publishes the update and drops the runner on
 * disconnected. A start is accepted only from disconnected, so a poll must first move the status
 * off its initial unknown. While an operation runs, m_operations keeps polls from changing status
 * or runner. Continuations hold a QPointer, since this object may be gone when they run.
 */
#include "app/core_control/runner/elvo_windows_impl.h"

#include "app/core_control/library/core_library_error.h"
#include "app/core_control/library/core_library_path.h"
#include "app/core_control/channels/host_channel_clients.h"
#include "app/core_control/runner/console.h"
#include "app/core_control/runner/core_runner_error.h"
#include "app/base/flow.h"
#include "app/base/futures.h"
#include "app/core_control/runner/service_core_runner.h"
#include "app/core_control/runner/worker_core_runner.h"

#include <QCoreApplication>
#include <QPointer>

namespace kaliro::core_control {

ElvoWindowsImpl::ElvoWindowsImpl(std::shared_ptr<CoreLibraryBindings> bindings, ElevationQuery isAdmin, QString loadError)
    : m_bindings(std::move(bindings)), m_isAdminQuery(std::move(isAdmin)), m_loadError(std::move(loadError))
{
}

ElvoWindowsImpl::~ElvoWindowsImpl()
{
    // Another platform may have taken the registration since; clearing it unconditionally would
    // unregister that one.
    if (ElvoWindowsPlatform::instance() == this)
        ElvoWindowsPlatform::setInstance(nullptr);
}

ElvoWindowsImpl* ElvoWindowsImpl::registerInstance(ElevationQuery isAdmin)
{
    std::shared_ptr<CoreLibraryBindings> bindings;
    QString loadError;
    try {
        // A failed open leaves `bindings` null and the registration goes on, so a later start()
        // can report the load error itself.
        bindings = std::make_shared<CoreLibraryBindings>(openNativeLibrary(coreLibraryPath()));
    } catch (const CoreLibraryError& e) {
        loadError = e.text();
        printConsole(QStringLiteral("Failed to register plugin elvo_windows: ") + loadError);
    }
    auto* impl = new ElvoWindowsImpl(std::move(bindings), std::move(isAdmin), loadError);  // lives for the process
    ElvoWindowsPlatform::setInstance(impl);
    // Without this poll the status would stay unknown and start() would refuse with "Elvo is not
    // stopped".
    impl->pollOnce();
    return impl;
}

ElvoWindowsImpl* ElvoWindowsImpl::registerInstance(embedding::BinaryMessenger& messenger)
{
    // The query owns the channel client; it is shared because std::function needs a callable that
    // can be copied.
    auto api = std::make_shared<ElvoWindowsApi>(messenger);
    return registerInstance([api] { return api->isRunningAsAdmin(); });
}

void ElvoWindowsImpl::pollOnce()
{
    if (m_polledOnce)
        return;
    m_polledOnce = true;
    pollStatus();
}

void ElvoWindowsImpl::setStatus(ElvoStatus status)
{
    m_status = status;
    if (status == ElvoStatus::disconnected)
        m_runner.reset();  // a worker runner closes its worker and joins its thread
    m_statusStream.publish(ElvoStatusUpdate{status});
}

void ElvoWindowsImpl::pollStatus()
{
    if (!m_bindings) {
        // Without the library no core of this process can run.
        if (m_operations == 0)
            setStatus(ElvoStatus::disconnected);
        return;
    }
    QString text;
    try {
        text = readElvoStatus(*m_bindings);
    } catch (...) {
        // An unreadable status is only printed: status and runner stay as they were.
        printConsole(QStringLiteral("getElvoStatus: ") + errorText(std::current_exception()));
        return;
    }
    ElvoStatus next;
    // A core that runs, starts or stops while this process has no runner can only be
    // one in the privileged service: an in-process core does not outlive its process.
    bool serviceIfNoRunner = true;
    if (text == QLatin1String("running")) {
        next = ElvoStatus::connected;
    } else if (text == QLatin1String("stopped")) {
        next = ElvoStatus::disconnected;
        serviceIfNoRunner = false;
    } else if (text == QLatin1String("starting")) {
        next = ElvoStatus::connecting;
    } else if (text == QLatin1String("stopping")) {
        next = ElvoStatus::disconnecting;
    } else if (text == QLatin1String("unknown")) {
        next = ElvoStatus::unknown;
        // "unknown" is no sign of a core in the service, so no runner is made for it; one already
        // held is kept.
        serviceIfNoRunner = false;
    } else {
        printConsole(QStringLiteral("getElvoStatus: ") + text);
        return;
    }
    // While this process starts or stops the core, the library may still report the
    // state before (a start not yet entered reads "stopped"): that must not move the
    // status back or drop the runner under the running operation.
    if (m_operations > 0)
        return;
    setStatus(next);
    // Example: the application restarts while the service still runs the core. The first poll
    // reads "running", the status becomes connected and a service runner is made here; without it
    // stop() would fail with "no core runner to stop".
    if (serviceIfNoRunner && !m_runner)
        m_runner = std::make_unique<ServiceCoreRunner>();
}

ElvoStatus ElvoWindowsImpl::status()
{
    pollStatus();
    return m_status;
}

QFuture<bool> ElvoWindowsImpl::isRunningAsAdmin()
{
    // Nothing is kept until an answer has arrived, so calls made before that each ask again.
    if (m_isAdmin)
        return QtFuture::makeReadyFuture(*m_isAdmin);
    // A null query matters only to callers that ask; a start without a TUN block does not.
    if (!m_isAdminQuery) {
        QPromise<bool> promise;
        promise.start();
        promise.setException(std::make_exception_ptr(CoreRunnerError(QStringLiteral("no elevation check is available"))));
        promise.finish();
        return promise.future();
    }
    QPointer<ElvoWindowsImpl> self(this);
    // Only a success is kept: a failed question is asked again next time.
    return flow(QCoreApplication::instance(), m_isAdminQuery())
        .then([self](bool admin) {
            if (self)
                self->m_isAdmin = admin;
            return admin;
        })
        .future();
}

QFuture<void> ElvoWindowsImpl::start(const std::optional<zuel::ElvoConfig>& config, const std::optional<QString>& configPath)
{
    // Judged by the last known status, without a poll. Connecting is refused like connected, which
    // keeps a second start from overlapping the first.
    if (m_status != ElvoStatus::disconnected)
        return failedFuture(CoreRunnerError(QStringLiteral("Elvo is not stopped")));
    if (!m_bindings) {
        // No usable runner: fail clearly, and leave nothing waiting in "connecting".
        const QString message = QStringLiteral("the core library could not be loaded: ") + m_loadError;
        printConsole(message);
        setStatus(ElvoStatus::disconnected);
        return failedFuture(CoreRunnerError(message));
    }
    setStatus(ElvoStatus::connecting);
    // Lowered again where the start ends, below; a path that missed it would leave later polls
    // without effect.
    ++m_operations;

    auto* context = QCoreApplication::instance();
    // A TUN block with admin false gives true, the service. A TUN block with admin true, or no TUN
    // block, gives false, the worker.
    QFuture<bool> inService = (config && config->has_tun())
        ? flow(context, isRunningAsAdmin()).then([](bool admin) { return !admin; }).future()
        : QtFuture::makeReadyFuture(false);
    QPointer<ElvoWindowsImpl> self(this);
    Completer<void> started;
    flow(context, inService)
        .then([self, config, configPath](bool service) -> QFuture<void> {
            if (!self)
                throw CoreRunnerError(QStringLiteral("Elvo is closed"));
            // Stored before it is started, because the runner has to stay alive while its own
            // start is under way.
            if (service)
                self->m_runner = std::make_unique<ServiceCoreRunner>();
            else
                self->m_runner = std::make_unique<WorkerCoreRunner>();
            return self->m_runner->start(config, configPath);
        })
        .then([self, started] {
            if (self) {
                --self->m_operations;
                self->setStatus(ElvoStatus::connected);
            }
            // Outside the check on `self`: the caller is answered even when this object is gone,
            // and otherwise finds the status already set.
            started.succeed();
        })
        .onFailure([self, started](const std::exception_ptr& error) {
            printConsole(errorText(error));
            if (self) {
                --self->m_operations;
                self->m_runner.reset();
                self->setStatus(ElvoStatus::disconnected);
            }
            started.fail(error);
        });
    return started.future();
}

QFuture<void> ElvoWindowsImpl::stop()
{
    if (m_status == ElvoStatus::disconnected) {
        printConsole(QStringLiteral("Elvo is already stopped"));
        return QtFuture::makeReadyFuture();
    }
    setStatus(ElvoStatus::disconnecting);
    // Reached, for example, after a poll that read "unknown" in a process that has started no
    // core.
    if (!m_runner) {
        const QString message = QStringLiteral("no core runner to stop");
        printConsole(message);
        setStatus(ElvoStatus::unknown);
        return failedFuture(CoreRunnerError(message));
    }
    ++m_operations;
    QPointer<ElvoWindowsImpl> self(this);
    Completer<void> stopped;
    whenFinished(m_runner->stop(), QCoreApplication::instance(), [self, stopped](Outcome<void> ended) {
        if (!ended.ok())
            printConsole(errorText(ended.error));
        if (self) {
            --self->m_operations;
            // Stopped, the runner goes with the status; else it stays, for a later poll or
            // stop may still reach the core.
            self->setStatus(ended.ok() ? ElvoStatus::disconnected : ElvoStatus::unknown);
        }
        // Last, since it moves the outcome away; the status is already updated when the caller
        // hears of it.
        stopped.settle(std::move(ended));
    });
    return stopped.future();
}

}  // namespace kaliro::core_control
