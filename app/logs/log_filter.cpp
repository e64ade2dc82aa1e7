/*
 * Decides for one entry whether a filter lets it through, and builds a filtered view by running
 * that test over a whole buffer in order. The view shares the entries with the source buffer, so
 * the same line has the same number in both.
 */
#include "app/logs/log_filter.h"

#include "app/routing/rules/built_in_rules.h"

namespace kaliro::logs {

bool LogFilter::matches(const LogEntry& entry) const
{
    switch (entry.kind) {
    case LogEntryKind::connection: {
        const auto& connection = static_cast<const ConnectionLogEntry&>(entry);
        // Every other tag counts as proxy, node chains included.
        const bool direct = connection.outboundTag == QLatin1String(routing::kDirectOutboundTag);
        if ((direct && !showDirect) || (!direct && !showProxy))
            return false;
        if (!search.isEmpty() && !displayDomain(connection).contains(search, Qt::CaseSensitive))
            return false;
        return !onlyAbnormal || isAbnormal(connection);
    }
    // Rejects depend on showReject and the search alone; onlyAbnormal doesn't hide them.
    case LogEntryKind::reject:
        return showReject &&
               (search.isEmpty() || displayDomain(static_cast<const RejectLogEntry&>(entry)).contains(search, Qt::CaseSensitive));
    case LogEntryKind::status: return false;
    }
    return false;
}

std::shared_ptr<LogBuffer> filteredBuffer(const LogBuffer& all, const LogFilter& filter)
{
    auto shown = std::make_shared<LogBuffer>();
    for (const LogEntryRef& entry : all)
        if (filter.matches(*entry))
            shown->add(entry);
    return shown;
}

}  // namespace kaliro::logs
