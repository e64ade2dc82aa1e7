#pragma once

#include <QDateTime>
#include <QFuture>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kaliro::logs {

// The clock, the rotation's period and size limit of the file logger; tests inject
// their own.
struct DiagnosticLoggerOptions {
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    std::chrono::milliseconds rotationInterval{60'000};
    qint64 rotationLimit = 1'048'576;
};

// The diagnostic logger: error entries framed into "latest.txt" of a directory, or,
// made off, nothing at all. Entries come from any thread and are written in the order
// they arrived, on a thread of the logger's own; once closed, entries are dropped.
// Never throws.
class DiagnosticLogger {
public:
    // A logger whose level is off: it writes nothing.
    static std::shared_ptr<DiagnosticLogger> off();
    // Opens "latest.txt" in `directory` (created when missing); the rotation is tested
    // at once and then every rotationInterval.
    static std::shared_ptr<DiagnosticLogger> toFiles(const QString& directory, DiagnosticLoggerOptions options = {});

    virtual ~DiagnosticLogger() = default;
    virtual bool isOpen() const = 0;
    // `stack` empty: the entry has no stack section.
    virtual void error(const QString& message, const std::optional<QString>& error, const QStringList& stack) = 0;
    // Returns once every entry logged before is in the file.
    virtual void flush() = 0;
    // Writes what is waiting, closes the file and stops the thread.
    virtual void close() = 0;
};

// The current diagnostic logger (off until createDiagnosticLogger). It is replaced as a
// whole: an entry goes to either the old or the new one.
std::shared_ptr<DiagnosticLogger> diagnosticLogger();
// Replaces it and returns the previous one.
std::shared_ptr<DiagnosticLogger> setDiagnosticLogger(std::shared_ptr<DiagnosticLogger> logger);

// "app_logs" in the platform's support directory (log sharing starts before the
// start-up has fixed the application's), created with its parents when missing.
QString appLogsDirectory();

// The options every later createDiagnosticLogger uses.
void setDiagnosticLoggerOptions(DiagnosticLoggerOptions options);

// Makes the file logger over appLogsDirectory() the diagnostic logger, closing the one
// that wrote before.
QFuture<void> createDiagnosticLogger();
// Writes out and closes the current logger when it is open (before its files are collected).
QFuture<void> closeDiagnosticLogger();
// The same as createDiagnosticLogger, after a collection.
QFuture<void> recreateDiagnosticLogger();
// Reopens only while `closed` is still the diagnostic logger: sharing switched off
// during a collection stays off.
void recreateDiagnosticLoggerIfStill(const std::shared_ptr<DiagnosticLogger>& closed);
// Makes the diagnostic logger one that writes nothing, closing the file logger.
void switchDiagnosticLoggerOff();

}  // namespace kaliro::logs
