/*
 * Turns a diagnostic entry into framed, coloured text and gathers the stack frames such an entry
 * carries. The framing first collects the sections as plain lists of lines, then adds separators,
 * and only at the end colours and joins everything, so the sections know nothing of colour or line
 * ends. Stack frames come either from the running thread or from a report's text, in both cases as
 * a list of strings.
 */
#include "app/logs/diagnostics/diagnostic_entry.h"

#include <execinfo.h>

#include <cstdlib>
#include <vector>

namespace kaliro::logs {
namespace {

constexpr int kLineLength = 120;
const QByteArray kColour = QByteArrayLiteral("\x1b[38;5;196m");
const QByteArray kReset = QByteArrayLiteral("\x1b[0m");

// The corner takes one of the 120 columns, which leaves 119 for the line.
QString rule(QChar corner, QChar line) { return QString(corner) + QString(kLineLength - 1, line); }

// "0:00:01.234": hours, minutes, seconds and milliseconds of a duration.
QString durationText(qint64 ms)
{
    if (ms < 0)
        ms = 0;
    // 3723004 ms gives "1:02:03.004". Hours are neither padded nor wrapped at 24: 90000000 ms
    // begins with "25:".
    return QStringLiteral("%1:%2:%3.%4")
        .arg(ms / 3'600'000)
        .arg(ms / 60'000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

void addLines(QStringList& out, const QString& text, const QString& prefix)
{
    // Empty parts are kept, so blank lines survive and an empty text still yields one framed line.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        QString trimmed = line;
        // Text with CR LF line ends would otherwise carry a CR into the framed line, ahead of the
        // colour reset.
        if (trimmed.endsWith(QLatin1Char('\r')))
            trimmed.chop(1);
        out << QStringLiteral("│ ") + prefix + trimmed;
    }
}

}  // namespace

QByteArray framedDiagnosticEntry(const DiagnosticEntry& entry)
{
    std::vector<QStringList> sections;
    if (entry.error) {
        QStringList error;
        addLines(error, *entry.error, {});
        sections.push_back(error);
    }
    if (!entry.stack.isEmpty()) {
        QStringList stack;
        for (qsizetype i = 0; i < entry.stack.size(); ++i)
            stack << QStringLiteral("│ #%1   %2").arg(i).arg(entry.stack[i]);
        sections.push_back(stack);
    }
    // The time and message sections are always present, so an entry without error and stack has
    // two sections and one separator.
    sections.push_back(
        {QStringLiteral("│ %1 (+%2)").arg(entry.time.toString(QStringLiteral("HH:mm:ss.zzz")), durationText(entry.sinceFirstUseMs))});
    QStringList message;
    addLines(message, entry.message, QStringLiteral("⛔ "));
    sections.push_back(message);

    QStringList lines{rule(QChar(0x250C), QChar(0x2500))};
    for (size_t i = 0; i < sections.size(); ++i) {
        if (i > 0)
            lines << rule(QChar(0x251C), QChar(0x2504));
        lines << sections[i];
    }
    lines << rule(QChar(0x2514), QChar(0x2500));

    QByteArray out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += "\r\n";
        out += kColour + lines[i].toUtf8() + kReset;
    }
    out += '\n';
    return out;
}

QStringList callerFrames(int count, int skip)
{
    // Room for this function's own frame as well: count 8 and skip 3 ask for 12 addresses, of
    // which the first 4 are dropped and at most 8 remain.
    std::vector<void*> addresses(static_cast<size_t>(count + skip + 1));
    const int taken = backtrace(addresses.data(), static_cast<int>(addresses.size()));
    // One more for this function itself.
    const int first = skip + 1;
    if (taken <= first)
        return {};
    char** symbols = backtrace_symbols(addresses.data() + first, taken - first);
    QStringList frames;
    if (!symbols)
        return frames;
    for (int i = 0; i < taken - first && i < count; ++i)
        frames << QString::fromLocal8Bit(symbols[i]);
    // backtrace_symbols() returns one allocated block that holds the strings too, so it is freed
    // once, after they have been copied.
    std::free(symbols);
    return frames;
}

QStringList framesOfStackText(const QString& text, int count)
{
    QStringList frames;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (frames.size() == count)
            break;
        frames << trimmed;
    }
    return frames;
}

QString logFileName(const QDate& date) { return QStringLiteral("%1-%2-%3.txt").arg(date.year()).arg(date.month()).arg(date.day()); }

}  // namespace kaliro::logs
