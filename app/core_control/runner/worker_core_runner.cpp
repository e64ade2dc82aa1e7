/*
 * Turns start and stop into requests to a worker client and returns futures that settle once the
 * worker has answered. A start spawns the worker, sends it the serialized configuration and drops
 * it again when the answer is an error. A stop drops it after success.
 */
#include "app/core_control/runner/worker_core_runner.h"

#include "app/core_control/runner/console.h"
#include "app/core_control/runner/core_runner_error.h"
#include "app/base/futures.h"

#include <QCoreApplication>

namespace kaliro::core_control {

QFuture<void> WorkerCoreRunner::start(const std::optional<zuel::ElvoConfig>& config, const std::optional<QString>&)
{
    if (!config)
        return failedFuture(CoreRunnerError(QStringLiteral("config is required")));
    try {
        m_worker = CoreWorkerClient::spawn();
    } catch (...) {
        printConsole(errorText(std::current_exception()));
        // A spawn that throws reaches the caller as a failed future, like a missing configuration
        // does.
        return failedFuture(std::current_exception());
    }
    // The length is passed along because serialized bytes may contain zeros.
    const std::string bytes = config->SerializeAsString();
    // Held weakly: a shared copy in the lambda would keep the flag alive after the runner is gone.
    std::weak_ptr<bool> alive = m_alive;
    Completer<void> started;
    whenFinished(m_worker->request(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))), QCoreApplication::instance(),
                 [this, alive, started](Outcome<void> answered) {
                     if (!answered.ok()) {
                         printConsole(errorText(answered.error));
                         // Closes the worker and joins its thread; it has answered, so it is idle.
                         if (!alive.expired())
                             m_worker.reset();
                     }
                     started.settle(std::move(answered));
                 });
    return started.future();
}

QFuture<void> WorkerCoreRunner::stop()
{
    if (!m_worker)
        return failedFuture(CoreRunnerError(QStringLiteral("the core worker is not running")));
    std::weak_ptr<bool> alive = m_alive;
    Completer<void> stopped;
    whenFinished(m_worker->stop(), QCoreApplication::instance(), [this, alive, stopped](Outcome<void> ended) {
        // A failed stop keeps the worker, so stop can be called again.
        if (ended.ok() && !alive.expired())
            m_worker.reset();
        stopped.settle(std::move(ended));
    });
    return stopped.future();
}

}  // namespace kaliro::core_control
