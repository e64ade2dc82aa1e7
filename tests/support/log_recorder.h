#pragma once

#include "app/base/app_logger.h"

#include <QStringList>

#include <mutex>
#include <vector>

namespace kaliro::testenv {

// Collects what is logged, from any thread, and lets every level through, while it lives.
class LogRecorder {
public:
    LogRecorder()
    {
        m_filter = appLogger().filter();
        appLogger().setFilter(LogLevel::all);
        m_previous = appLogger().setSink([this](const LogEntry& entry) {
            std::lock_guard lock(m_mutex);
            m_entries.push_back(entry);
        });
    }
    ~LogRecorder()
    {
        appLogger().setSink(m_previous);
        appLogger().setFilter(m_filter);
    }
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    // Every entry at `level`, in the order logged.
    std::vector<LogEntry> entries(LogLevel level) const
    {
        std::lock_guard lock(m_mutex);
        std::vector<LogEntry> found;
        for (const LogEntry& entry : m_entries)
            if (entry.level == level)
                found.push_back(entry);
        return found;
    }
    // The message of every entry at `level`.
    QStringList messages(LogLevel level) const
    {
        QStringList texts;
        for (const LogEntry& entry : entries(level))
            texts << entry.message;
        return texts;
    }
    // "message" or "message: error" of every entry at `level`.
    QStringList lines(LogLevel level) const
    {
        QStringList texts;
        for (const LogEntry& entry : entries(level))
            texts << (entry.error.isEmpty() ? entry.message : entry.message + QStringLiteral(": ") + entry.error);
        return texts;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<LogEntry> m_entries;
    AppLogger::Sink m_previous;
    LogLevel m_filter;
};

}  // namespace kaliro::testenv
