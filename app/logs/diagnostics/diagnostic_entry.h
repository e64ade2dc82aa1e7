#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace kaliro::logs {

// One error-level entry of the diagnostic log, as the printer frames it.
struct DiagnosticEntry {
    QString message;
    std::optional<QString> error;  // the error object's text, when the entry has one
    QStringList stack;  // frames, innermost first; empty: no stack section
    QDateTime time;  // local time of the entry
    qint64 sinceFirstUseMs = 0;  // time since the printer was first used
};

// The entry framed for the file: a rule of 120 columns above and below, the error,
// stack, time and message sections between dotted separators, every line inside
// starting with "│ ", the message lines with the error mark "⛔", every line in the
// error colour (ANSI 256-colour 196), lines joined by CR LF and a closing LF. The
// upload selects application logs by that mark.
QByteArray framedDiagnosticEntry(const DiagnosticEntry& entry);

// The caller's frames from glibc's backtrace, innermost first, without the `skip`
// innermost frames (the logger's own). Safe on any thread.
QStringList callerFrames(int count, int skip);

// A report's own stack text as frames: its first `count` non-empty lines.
QStringList framesOfStackText(const QString& text, int count);

// "2025-6-3.txt": the local date without leading zeros.
QString logFileName(const QDate& date);

}  // namespace kaliro::logs
