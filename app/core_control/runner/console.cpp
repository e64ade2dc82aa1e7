/*
 * Writes lines to a replaceable sink or else to stderr, with one mutex guarding both.
 */
#include "app/core_control/runner/console.h"

#include <cstdio>
#include <mutex>

namespace kaliro::core_control {
namespace {
std::mutex g_mutex;
ConsoleSink g_sink;
}  // namespace

void printConsole(const QString& line)
{
    std::lock_guard lock(g_mutex);
    // The sink runs under the lock, so it must not call printConsole or setConsoleSink itself.
    if (g_sink) {
        g_sink(line);
        return;
    }
    const QByteArray bytes = line.toLocal8Bit();
    std::fprintf(stderr, "%s\n", bytes.constData());
    std::fflush(stderr);
}

ConsoleSink setConsoleSink(ConsoleSink sink)
{
    std::lock_guard lock(g_mutex);
    return std::exchange(g_sink, std::move(sink));
}

}  // namespace kaliro::core_control
