#pragma once

#include "app/logs/log_filter.h"

#include <memory>

namespace kaliro::logs {

// What the log page shows. States share their buffer: it is never copied, and it
// changes only on the UI thread, so a view compares what it drew with the buffer's
// entries (by number) rather than with an earlier state.
struct LogState {
    bool enableLog = false;
    LogFilter filter;
    std::shared_ptr<LogBuffer> buffer;
    bool showApp = false;
    bool showHandler = false;
};

}  // namespace kaliro::logs
