/*
 * Appends timestamped lines to up to two files that belong to the current run. begin sets their
 * paths and end clears them. error and served write through appendLine while holding the same
 * mutex, so lines from several threads do not mix.
 */
#include "platform/core_library/run_logs.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace kaliro::devcore {
namespace {

void appendLine(const std::string& path, const std::string& level, const std::string& text)
{
    if (path.empty())
        return;
    // Opened and closed for each line, so no text waits in a buffer between calls and no handle
    // outlasts end.
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (!file)
        return;
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S", &local);
    std::fprintf(file, "%s %s %s\n", stamp, level.c_str(), text.c_str());
    std::fclose(file);
}

}  // namespace

RunLogs& RunLogs::instance()
{
    static RunLogs logs;
    return logs;
}

void RunLogs::begin(const zuel::ElvoConfig& config)
{
    std::lock_guard lock(m_mutex);
    m_errorOutput = config.redirectstderr();
    // An empty path switches the debug log off, since appendLine returns on it.
    m_debugLog = config.log().loglevel() == zuel::LogLevel::DEBUG ? config.log().filepath() : std::string();
}

void RunLogs::end()
{
    std::lock_guard lock(m_mutex);
    m_errorOutput.clear();
    m_debugLog.clear();
}

void RunLogs::error(const std::string& text)
{
    std::lock_guard lock(m_mutex);
    appendLine(m_errorOutput, "ERR", text);
}

void RunLogs::served(const std::string& method)
{
    std::lock_guard lock(m_mutex);
    appendLine(m_debugLog, "DEBUG", "served " + method);
}

}  // namespace kaliro::devcore
