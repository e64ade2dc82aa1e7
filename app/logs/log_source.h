#pragma once

#include "app/base/replay_stream.h"
#include "app/logs/log_events.h"
#include "app/logs/log_state.h"

#include <QFuture>
#include <QString>

#include <optional>

namespace kaliro::logs {

// What the log's views read and send: the states, the events, and the names of
// outbound tags. LogController in the program; a prepared one for pictures.
class LogSource {
public:
    virtual ~LogSource() = default;

    virtual void add(LogEvent event) = 0;
    virtual const LogState& state() const = 0;
    virtual const ReplayStream<LogState>& stream() const = 0;
    // The display name of an outbound tag; never fails (the tag stands in).
    virtual QFuture<QString> getHandlerName(const QString& tag) = 0;
    // The name when known without a store read.
    virtual std::optional<QString> knownHandlerName(const QString& tag) = 0;
    // The node row of a connection's details; never fails.
    virtual QFuture<QString> nodeText(const QString& outboundTag, const std::optional<QString>& handlerName) = 0;
};

}  // namespace kaliro::logs
