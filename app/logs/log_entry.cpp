/*
 * Numbers each newly made entry and derives what a log line shows or is filtered by: its domain,
 * whether it is abnormal and the program's name.
 */
#include "app/logs/log_entry.h"

#include "app/routing/rules/domain_validation.h"

#include <atomic>

namespace kaliro::logs {

namespace {

quint64 nextEntryNumber()
{
    // Counting starts at 1 because an empty LogEntryRef reports 0; relaxed order is enough, as
    // only uniqueness matters.
    static std::atomic<quint64> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

LogEntry::LogEntry(LogEntryKind entryKind, QDateTime entryTime) : kind(entryKind), number(nextEntryNumber()), time(std::move(entryTime)) {}

QString displayDomain(const ConnectionLogEntry& entry)
{
    if (routing::isValidDomain(entry.destination))
        return entry.destination;
    if (!entry.sniffDomain.isEmpty())
        return entry.sniffDomain;
    if (!entry.ipToDomain.isEmpty())
        return entry.ipToDomain;
    return entry.destination;
}

QString displayDomain(const RejectLogEntry& entry) { return entry.domain.isEmpty() ? entry.destination : entry.domain; }

bool isAbnormal(const ConnectionLogEntry& entry)
{
    // A counter that is still unset doesn't count, so an open session is abnormal only through its
    // error.
    return !entry.error.isEmpty() || (entry.up && *entry.up <= 0) || (entry.down && *entry.down <= 0);
}

QString appNameFromPath(const QString& appId)
{
    // Without a separator this is -1 and mid(0) keeps the whole text; "C:\a\b.exe" gives 4, then
    // "b.exe", then "b".
    const qsizetype separator = std::max(appId.lastIndexOf(QLatin1Char('\\')), appId.lastIndexOf(QLatin1Char('/')));
    QString name = appId.mid(separator + 1);
    if (name.endsWith(QLatin1String(".exe")))
        name.chop(4);
    return name;
}

}  // namespace kaliro::logs
