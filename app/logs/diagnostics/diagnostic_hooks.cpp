/*
 * Feeds the diagnostic log from four sources: reported errors, framework errors, Qt's critical and
 * fatal messages, and std::terminate. Installation happens once and keeps the earlier Qt and
 * terminate handlers, which run after the entry has been logged.
 */
#include "app/logs/diagnostics/diagnostic_hooks.h"

#include "app/base/app_logger.h"
#include "app/base/report_error.h"
#include "app/logs/diagnostics/diagnostic_entry.h"
#include "app/logs/diagnostics/diagnostic_logger.h"

#include <QtGlobal>

#include <exception>
#include <mutex>

namespace kaliro::logs {
namespace {

// Frames of the hooks themselves, dropped from the caller's stack.
constexpr int kOwnFrames = 3;
// Upper limit for an entry's stack, whether the frames are taken live or read from a report's
// text.
constexpr int kFramesWithError = 8;

QtMessageHandler g_previousMessageHandler = nullptr;
std::terminate_handler g_previousTerminate = nullptr;

void passOn(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (g_previousMessageHandler)
        g_previousMessageHandler(type, context, message);
    else
        qt_message_output(type, context, message);
}

void onQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Lower message types are not logged here, but they are still passed on.
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        const QString category = context.category ? QString::fromLatin1(context.category) : QStringLiteral("Qt");
        logFrameworkError(
            {message, category, type == QtFatalMsg ? QStringLiteral("Qt fatal message") : QStringLiteral("Qt critical message"), {}});
        if (type == QtFatalMsg)
            diagnosticLogger()->flush();  // the process ends when this is passed on
    }
    passOn(type, context, message);
}

void onTerminate()
{
    // Stays as it is when no exception is in flight, for example when a joinable std::thread is
    // destroyed.
    QString text = QStringLiteral("terminate called without an active exception");
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            // An exception_ptr gives no access to its object, so it is thrown again to read
            // what(); a thrown int, say, ends in the catch-all.
            std::rethrow_exception(current);
        } catch (const std::exception& error) {
            text = QString::fromUtf8(error.what());
        } catch (...) {
            text = QStringLiteral("unknown exception");
        }
    }
    logUncaughtError({text, std::nullopt});
    // Flushed before the earlier handler runs, since that normally ends the process and an entry
    // still waiting would be lost.
    diagnosticLogger()->flush();
    if (g_previousTerminate)
        g_previousTerminate();
    // A terminate handler must not return, so this covers both a missing earlier handler and one
    // that comes back.
    std::abort();
}

}  // namespace

void logFrameworkError(const FrameworkErrorDetails& details)
{
    const QString message =
        QStringLiteral("FrameworkError: %1. line: %2. summary: %3.").arg(details.exception, details.library, details.summary);
    appLogger().error(message, details.exception);
    // The report's own stack is preferred; live frames show only where this function was called
    // from.
    const QStringList stack =
        details.stack.isEmpty() ? callerFrames(kFramesWithError, kOwnFrames) : framesOfStackText(details.stack, kFramesWithError);
    diagnosticLogger()->error(message, details.exception, stack);
}

void logUncaughtError(const UncaughtErrorReport& report)
{
    // No live frames are taken as a substitute, so a report without a stack gives an entry without
    // a stack section.
    const QStringList stack = report.stack ? framesOfStackText(*report.stack, kFramesWithError) : QStringList();
    diagnosticLogger()->error(QStringLiteral("workerErrorListener"), report.error, stack);
}

void installDiagnosticHooks()
{
    // A second installation would save onQtMessage and onTerminate as their own predecessors, and
    // each would then call itself without end.
    static std::once_flag once;
    std::call_once(once, [] {
        setErrorReportSink([](const QString& tag, const QString& error) {
            diagnosticLogger()->error(tag, error, callerFrames(kFramesWithError, kOwnFrames));
        });
        setFrameworkErrorHandler(logFrameworkError);
        g_previousMessageHandler = qInstallMessageHandler(onQtMessage);
        g_previousTerminate = std::set_terminate(onTerminate);
    });
}

}  // namespace kaliro::logs
