#pragma once

#include "app/logs/log_entry.h"

#include <QString>

#include <memory>

namespace kaliro::logs {

// Which lines the log shows. A new value replaces the old on every change.
struct LogFilter {
    bool showDirect = true;
    bool showProxy = true;
    QString search;
    bool onlyAbnormal = false;
    bool showReject = true;

    // All five fields at their defaults: the log shows every entry, status lines too.
    bool isDefault() const { return *this == LogFilter(); }
    // Status lines never match; the search is a case-sensitive part of the shown domain.
    bool matches(const LogEntry& entry) const;

    friend bool operator==(const LogFilter&, const LogFilter&) = default;
};

// The entries of `all` that `filter` matches, oldest first, in a buffer of their own.
std::shared_ptr<LogBuffer> filteredBuffer(const LogBuffer& all, const LogFilter& filter);

}  // namespace kaliro::logs
