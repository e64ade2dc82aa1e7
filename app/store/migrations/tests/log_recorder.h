/*
 * Swaps the filter and sink of the shared appLogger() for its own and puts the previous ones back
 * on destruction, so overlapping recorders must end in reverse order of creation.
 */
#pragma once

#include "app/base/app_logger.h"

#include <QStringList>

#include <vector>

namespace kaliro::store::testing {

// Collects what is logged, and lets every level through, while it lives.
class LogRecorder {
public:
    LogRecorder()
    {
        m_filter = appLogger().filter();
        appLogger().setFilter(LogLevel::all);
        // The sink captures this, so the recorder must stay in place until its destructor removes
        // the sink.
        m_previous = appLogger().setSink([this](const LogEntry& entry) { m_entries.push_back(entry); });
    }
    ~LogRecorder()
    {
        appLogger().setSink(m_previous);
        appLogger().setFilter(m_filter);
    }
    QStringList messages(LogLevel level) const
    {
        QStringList texts;
        for (const LogEntry& entry : m_entries) {
            if (entry.level == level)
                texts << entry.message;
        }
        return texts;
    }

private:
    std::vector<LogEntry> m_entries;
    AppLogger::Sink m_previous;
    LogLevel m_filter;
};

}  // namespace kaliro::store::testing
