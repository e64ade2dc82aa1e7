/*
 * Runs each service call on a new thread that opens the library, makes the blocking call and
 * settles a promise whose future the caller already holds. The threads are not ordered against
 * each other, so a caller that needs an order must wait for one call before making the next.
 */
#include "app/core_control/runner/service_core_runner.h"

#include "app/core_control/library/core_library_bindings.h"
#include "app/core_control/library/core_library_path.h"
#include "app/core_control/runner/core_runner_error.h"
#include "app/base/futures.h"

#include <QThread>

#include <functional>
#include <memory>

namespace kaliro::core_control {
namespace {
// One short-lived thread per call: StartService and StopService block until the
// service has answered, and the main thread must not wait for that.
QFuture<void> onServiceThread(std::function<void(CoreLibraryBindings&)> call)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    QThread* thread = QThread::create([promise, call = std::move(call)] {
        try {
            CoreLibraryBindings bindings = CoreLibraryBindings::open(coreLibraryPath());
            call(bindings);
        } catch (...) {
            // An exception must not leave the thread's function; it becomes the future's failure,
            // and finish() below runs on both paths.
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    thread->setObjectName(QStringLiteral("core service call"));
    // Nobody keeps or joins the thread object, so it is deleted after its own end.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return future;
}
}  // namespace

QFuture<void> ServiceCoreRunner::start(const std::optional<zuel::ElvoConfig>&, const std::optional<QString>& configPath)
{
    if (!configPath || configPath->isEmpty())
        return failedFuture(CoreRunnerError(QStringLiteral("configPath is required")));
    const QString path = *configPath;
    return onServiceThread([path](CoreLibraryBindings& bindings) { startCoreService(bindings, path); });
}

QFuture<void> ServiceCoreRunner::stop()
{
    return onServiceThread([](CoreLibraryBindings& bindings) { stopCoreService(bindings); });
}

}  // namespace kaliro::core_control
