/*
 * Passes error reports to one replaceable process-wide handler, or to the application logger while
 * none is set. Whatever the handler throws is swallowed.
 */
#include "app/base/framework_errors.h"

#include "app/base/app_logger.h"

#include <mutex>

namespace kaliro {
namespace {
std::mutex g_handlerMutex;
FrameworkErrorHandler g_handler;
}  // namespace

void reportFrameworkError(const FrameworkErrorDetails& details)
{
    FrameworkErrorHandler handler;
    {
        std::lock_guard lock(g_handlerMutex);
        // The copy is called after the lock is released, so a handler may install another one or
        // report again.
        handler = g_handler;
    }
    try {
        if (handler)
            handler(details);
        else
            appLogger().error(details.summary, details.exception);
    } catch (...) {
        // A report must never become a second failure.
    }
}

FrameworkErrorHandler setFrameworkErrorHandler(FrameworkErrorHandler handler)
{
    std::lock_guard lock(g_handlerMutex);
    std::swap(g_handler, handler);
    return handler;
}

}  // namespace kaliro
