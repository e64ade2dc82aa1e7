#pragma once

#include <QString>

#include <variant>

namespace kaliro::logs {

// Follows the core's status; added once by the controller itself.
struct LogWatchStatusEvent {};
// Opens the core's log stream when none is open.
struct LogStartStreamEvent {};
struct LogEnableChangedEvent {
    bool enable = false;
};
struct LogSearchChangedEvent {
    QString text;
};
struct LogDirectToggledEvent {};
struct LogProxyToggledEvent {};
struct LogRejectToggledEvent {};
struct LogAbnormalToggledEvent {};
struct LogShowAppChangedEvent {
    bool show = false;
};
struct LogShowHandlerChangedEvent {
    bool show = false;
};

using LogEvent =
    std::variant<LogWatchStatusEvent, LogStartStreamEvent, LogEnableChangedEvent, LogSearchChangedEvent, LogDirectToggledEvent,
                 LogProxyToggledEvent, LogRejectToggledEvent, LogAbnormalToggledEvent, LogShowAppChangedEvent, LogShowHandlerChangedEvent>;

}  // namespace kaliro::logs
