#pragma once

#include "app/core_control/controller/zuel_status.h"
#include "app/logs/ring_buffer.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace kaliro::logs {

enum class LogEntryKind { connection, reject, status };

// One line of the connection log. Entries are shared and never changed: a change
// (a session error, a fallback) replaces the entry by a copy, which keeps the number
// the original got when it was made, so that two buffers can be compared entry by
// entry by number alone.
struct LogEntry {
    virtual ~LogEntry() = default;

    LogEntryKind kind;
    quint64 number;
    QDateTime time;

protected:
    LogEntry(LogEntryKind entryKind, QDateTime entryTime);
    LogEntry(const LogEntry&) = default;
    LogEntry& operator=(const LogEntry&) = default;
};

// One connection the core routed.
struct ConnectionLogEntry final : LogEntry {
    explicit ConnectionLogEntry(QDateTime entryTime = QDateTime::currentDateTime())
        : LogEntry(LogEntryKind::connection, std::move(entryTime))
    {}

    QString outboundTag;  // "direct", a node id, or node ids joined by "-" (a chain, landing node last)
    std::optional<QString> handlerName;  // only when handler names were shown as it arrived
    std::optional<QString> fallbackTag;
    std::optional<QString> fallbackHandlerName;
    QString destination;
    QString appId;
    QString error;
    QString sniffDomain;
    QString dns;
    QString ipToDomain;
    std::optional<qint64> up;  // none until the session's end is reported
    std::optional<qint64> down;
    quint32 sessionId = 0;
    QString selectorTag;
    QString matchedRule;
    QString inboundTag;
    QString network;
    QString sniffProtocol;
    QString source;
};

// One connection the core rejected.
struct RejectLogEntry final : LogEntry {
    explicit RejectLogEntry(QDateTime entryTime) : LogEntry(LogEntryKind::reject, std::move(entryTime)) {}

    QString destination;
    QString domain;
    QString appId;
    QString reason;
};

// A change of the core's run status.
struct StatusLogEntry final : LogEntry {
    StatusLogEntry(QDateTime entryTime, core_control::ZuelStatus entryStatus)
        : LogEntry(LogEntryKind::status, std::move(entryTime)), status(entryStatus)
    {}

    core_control::ZuelStatus status;
};

// What a log buffer holds: a shared entry, equal to another when both carry the same
// number (an entry and its replaced copies).
class LogEntryRef {
public:
    LogEntryRef() = default;
    template <typename Entry>
    LogEntryRef(std::shared_ptr<const Entry> entry) : m_entry(std::move(entry))  // NOLINT: a ref is made from any entry
    {}

    const LogEntry* get() const { return m_entry.get(); }
    const LogEntry* operator->() const { return m_entry.get(); }
    const LogEntry& operator*() const { return *m_entry; }
    quint64 number() const { return m_entry ? m_entry->number : 0; }
    // The entry as `Entry` when it is of that kind; null otherwise.
    const ConnectionLogEntry* connection() const { return kindOf<ConnectionLogEntry>(LogEntryKind::connection); }
    const RejectLogEntry* reject() const { return kindOf<RejectLogEntry>(LogEntryKind::reject); }
    const StatusLogEntry* status() const { return kindOf<StatusLogEntry>(LogEntryKind::status); }

    friend bool operator==(const LogEntryRef& a, const LogEntryRef& b) { return a.number() == b.number(); }

private:
    template <typename Entry>
    const Entry* kindOf(LogEntryKind kind) const
    {
        return m_entry && m_entry->kind == kind ? static_cast<const Entry*>(m_entry.get()) : nullptr;
    }

    std::shared_ptr<const LogEntry> m_entry;
};

using LogBuffer = RingBuffer<LogEntryRef>;

// The domain a connection line shows: the destination when it is a domain name, else
// the sniffed domain, else the name the core tied to the destination IP, else the
// destination.
QString displayDomain(const ConnectionLogEntry& entry);
// The domain when the core gave one, else the destination.
QString displayDomain(const RejectLogEntry& entry);
// A connection that failed or moved no bytes in one direction.
bool isAbnormal(const ConnectionLogEntry& entry);
// The program's file name without a trailing ".exe": the text after the last "\" or
// "/" (the core on Linux reports POSIX paths). Empty for an empty path.
QString appNameFromPath(const QString& appId);

}  // namespace kaliro::logs
