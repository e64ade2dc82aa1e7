#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <mutex>

namespace kaliro {

// The levels of the application logger, lowest first. A filter at `off` (the
// default the application starts with) lets nothing through.
enum class LogLevel { all, verbose, trace, debug, info, warning, error, wtf, fatal, nothing, off };

QString logLevelName(LogLevel level);

struct LogEntry {
    LogLevel level;
    QString message;
    QString error;  // what() of the error object, empty when none was given
};

// The global application logger. Entries below the filter are dropped; the rest go
// to the sink (stderr until someone installs another). Thread-safe; never throws.
class AppLogger {
public:
    using Sink = std::function<void(const LogEntry&)>;

    void setFilter(LogLevel level);
    LogLevel filter() const;
    // Replaces the sink and returns the previous one, so a test can restore it.
    Sink setSink(Sink sink);

    void log(LogLevel level, const QString& message, const QString& error = {});
    void verbose(const QString& message) { log(LogLevel::verbose, message); }
    void trace(const QString& message) { log(LogLevel::trace, message); }
    void debug(const QString& message) { log(LogLevel::debug, message); }
    void info(const QString& message) { log(LogLevel::info, message); }
    void warning(const QString& message, const QString& error = {}) { log(LogLevel::warning, message, error); }
    void error(const QString& message, const QString& error = {}) { log(LogLevel::error, message, error); }
    void error(const QString& message, const std::exception& e);

private:
    mutable std::mutex m_mutex;
    LogLevel m_filter = LogLevel::off;
    Sink m_sink;
};

AppLogger& appLogger();

}  // namespace kaliro
