#pragma once

#include "zuel/config.pb.h"

#include <mutex>
#include <string>

namespace kaliro::devcore {

// The files a run writes, from the configuration it was started with: its error output
// (`redirectStdErr`), one line with "ERR" per failure, and at log level DEBUG its log
// (`log.filePath`), one line per call served. Appended; a file that cannot be opened
// is skipped. Thread-safe.
class RunLogs {
public:
    static RunLogs& instance();

    void begin(const zuel::ElvoConfig& config);
    void end();
    // "<time> ERR <text>" into the error output, while a run has one.
    void error(const std::string& text);
    // "<time> DEBUG served <method>" into the debug log, while a run writes one.
    void served(const std::string& method);

private:
    std::mutex m_mutex;
    std::string m_errorOutput;
    std::string m_debugLog;
};

}  // namespace kaliro::devcore
