#include "app/frame/window/exit_cleanup.h"

#include "app/base/app_logger.h"
#include "app/base/futures.h"
#include "app/base/report_error.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPromise>

#include <memory>

namespace kaliro::frame {
namespace {

const QString kTag = QStringLiteral("_beforeExitCleanup");

using Done = std::function<void(const std::optional<QString>& error)>;

QString unknownError()
{
    return QStringLiteral("unknown error");
}

// Starts a step (which may also throw before it returns its future) and calls `done`
// on the UI thread once it has ended, with the error text when it failed.
void runStep(const std::function<QFuture<void>()>& step, const Done& done)
{
    QFuture<void> future;
    try {
        future = step();
    } catch (const std::exception& e) {
        done(QString::fromUtf8(e.what()));
        return;
    } catch (...) {
        done(unknownError());
        return;
    }
    // The application object outlives every clean-up; `done` never throws.
    whenFinished(future, QCoreApplication::instance(), [done](Outcome<void> ended) {
        if (ended.ok())
            return done(std::nullopt);
        try {
            std::rethrow_exception(ended.error);
        } catch (const std::exception& e) {
            done(QString::fromUtf8(e.what()));
        } catch (...) {
            done(unknownError());
        }
    });
}

// Hands a later outcome on to an earlier caller's promise.
void forward(QFuture<ExitCleanupOutcome> outcome, const std::shared_ptr<QPromise<ExitCleanupOutcome>>& promise)
{
    whenFinished(outcome, QCoreApplication::instance(), [promise](Outcome<ExitCleanupOutcome> result) {
        if (!result.ok())
            return;  // the promise goes unfinished with this wait, and its future is cancelled
        promise->addResult(*result.value);
        promise->finish();
    });
}

}  // namespace

ExitCleanup::ExitCleanup(Options options, QObject* parent) : QObject(parent), m_options(std::move(options)) {}

void ExitCleanup::report(const QString& error)
{
    reportError(kTag, error);
    appLogger().error(kTag, error);
}

QFuture<ExitCleanupOutcome> ExitCleanup::beforeExitCleanup()
{
    appLogger().debug(QStringLiteral("beforeExitCleanup"));
    // No always-on restart may undo the stop below; `connect` stays for the next launch.
    m_options.core.setExiting();
    return stopCore();
}

QFuture<ExitCleanupOutcome> ExitCleanup::cleanUpForSessionEnd()
{
    return afterStep([this] { return m_options.core.notifyShutdown(); },
                     [](ExitCleanup& self) { return self.beforeExitCleanup(); });
}

QFuture<ExitCleanupOutcome> ExitCleanup::stopCore()
{
    bool stop = false;
    try {
        // In system-proxy and filtering-platform mode the core may run on after the
        // program; a TUN run of a process that is not elevated ends with it.
        stop = m_options.pollRunner() == core_control::ElvoStatus::connected && !m_options.runningAsAdmin() &&
               m_options.prefs.inboundMode() == InboundMode::tun;
    } catch (const std::exception& e) {
        report(QString::fromUtf8(e.what()));
    }
    // The proxy goes also after a failed stop: a system proxy left pointing at a core
    // that is gone takes the user's network with it.
    return afterStep([this, stop] { return stop ? m_options.core.stop() : QtFuture::makeReadyFuture(); },
                     [](ExitCleanup& self) { return self.removeSystemProxy(1); });
}

QFuture<ExitCleanupOutcome> ExitCleanup::afterStep(const std::function<QFuture<void>()>& step,
                                                   std::function<QFuture<ExitCleanupOutcome>(ExitCleanup&)> next)
{
    auto promise = std::make_shared<QPromise<ExitCleanupOutcome>>();
    promise->start();
    QPointer<ExitCleanup> self(this);
    runStep(step, [self, promise, next = std::move(next)](const std::optional<QString>& error) {
        if (error)
            report(*error);
        if (!self) {
            promise->addResult(ExitCleanupOutcome{});
            promise->finish();
            return;
        }
        forward(next(*self), promise);
    });
    return promise->future();
}

// GCC 12 takes the disengaged optional moved into the outcome for uninitialised: a false
// -Wmaybe-uninitialized of its release build.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
QFuture<ExitCleanupOutcome> ExitCleanup::removeSystemProxy(int attempt)
{
    auto promise = std::make_shared<QPromise<ExitCleanupOutcome>>();
    promise->start();
    QPointer<ExitCleanup> self(this);
    auto finish = [self, promise](std::optional<QString> error) {
        if (self) {
            try {
                self->m_options.pollRunner();
            } catch (const std::exception& e) {
                report(QString::fromUtf8(e.what()));
            }
        }
        promise->addResult(ExitCleanupOutcome{std::move(error)});
        promise->finish();
    };
    if (!m_options.core.systemProxySet()) {
        finish(std::nullopt);
        return promise->future();
    }
    runStep([this] { return m_options.core.removeSystemProxy(); },
            [self, promise, finish, attempt](const std::optional<QString>& error) {
                if (!self) {
                    finish(error);
                    return;
                }
                if (!error) {
                    self->m_options.core.setSystemProxySet(false);
                    finish(std::nullopt);
                    return;
                }
                if (attempt > 1) {
                    report(*error);
                    finish(error);
                    return;
                }
                appLogger().warning(QStringLiteral("remove system proxy failed, trying again"), *error);
                forward(self->removeSystemProxy(attempt + 1), promise);
            });
    return promise->future();
}
#pragma GCC diagnostic pop

}  // namespace kaliro::frame
