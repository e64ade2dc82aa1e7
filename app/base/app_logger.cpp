/*
 * Filters log entries by level and hands those that pass to the installed sink, or formats them as
 * one line on stderr. The filter and the sink share one mutex, which is released before any output
 * is made.
 */
#include "app/base/app_logger.h"

#include <cstdio>

namespace kaliro {

QString logLevelName(LogLevel level)
{
    // Indexed by the enumerator's value, so the order must match LogLevel: warning is 5 and gives
    // "warning".
    static const char* const kNames[] = {"all",  "verbose", "trace", "debug",   "info", "warning",
                                         "error", "wtf",    "fatal", "nothing", "off"};
    return QString::fromLatin1(kNames[static_cast<int>(level)]);
}

void AppLogger::setFilter(LogLevel level)
{
    std::lock_guard lock(m_mutex);
    m_filter = level;
}

LogLevel AppLogger::filter() const
{
    std::lock_guard lock(m_mutex);
    return m_filter;
}

AppLogger::Sink AppLogger::setSink(Sink sink)
{
    std::lock_guard lock(m_mutex);
    // After the swap the parameter holds the previous sink.
    std::swap(m_sink, sink);
    return sink;
}

void AppLogger::log(LogLevel level, const QString& message, const QString& error)
{
    Sink sink;
    {
        std::lock_guard lock(m_mutex);
        // An entry logged at nothing or off is dropped whatever the filter.
        if (level < m_filter || level >= LogLevel::nothing)
            return;
        // Called as a copy outside the lock, so a sink may itself log or replace the sink without
        // deadlocking.
        sink = m_sink;
    }
    const LogEntry entry{level, message, error};
    if (sink) {
        sink(entry);
        return;
    }
    const QString line = QStringLiteral("[%1] %2%3\n")
                             .arg(logLevelName(level), message,
                                  error.isEmpty() ? QString() : QStringLiteral(": ") + error);
    std::fputs(line.toUtf8().constData(), stderr);
}

void AppLogger::error(const QString& message, const std::exception& e)
{
    log(LogLevel::error, message, QString::fromUtf8(e.what()));
}

AppLogger& appLogger()
{
    static AppLogger logger;
    return logger;
}

}  // namespace kaliro
