/*
 * Passes each tagged error to a replaceable sink, if one is set, and then to the application
 * logger.
 */
#include "app/base/report_error.h"

#include "app/base/app_logger.h"

#include <mutex>

namespace kaliro {
namespace {
std::mutex g_sinkMutex;
ErrorReportSink g_sink;
}  // namespace

void reportError(const QString& tag, const QString& error)
{
    ErrorReportSink sink;
    {
        // Copied so that the sink runs unlocked; one that calls setErrorReportSink would otherwise
        // deadlock.
        std::lock_guard lock(g_sinkMutex);
        sink = g_sink;
    }
    if (sink)
        sink(tag, error);
    appLogger().error(tag, error);
}

void reportError(const QString& tag, const std::exception& error)
{
    reportError(tag, QString::fromUtf8(error.what()));
}

ErrorReportSink setErrorReportSink(ErrorReportSink sink)
{
    std::lock_guard lock(g_sinkMutex);
    std::swap(g_sink, sink);
    return sink;
}

}  // namespace kaliro
