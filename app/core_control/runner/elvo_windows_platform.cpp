/*
 * Keeps the registered platform in one atomic pointer that owns nothing; ElvoWindowsImpl's
 * destructor withdraws itself from it.
 */
#include "app/core_control/runner/elvo_windows_platform.h"

#include <atomic>

namespace kaliro::core_control {
namespace {
std::atomic<ElvoWindowsPlatform*> g_instance{nullptr};
}

ElvoWindowsPlatform* ElvoWindowsPlatform::instance()
{
    return g_instance.load();
}

ElvoWindowsPlatform* ElvoWindowsPlatform::setInstance(ElvoWindowsPlatform* platform)
{
    return g_instance.exchange(platform);
}

}  // namespace kaliro::core_control
