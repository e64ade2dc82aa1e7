/*
 * Repeats a caller's action on a busy database, blocking the calling thread between attempts.
 */
#include "app/store/busy_retry.h"

#include "app/store/store_error.h"

#include <QRandomGenerator>

#include <sqlite3.h>

#include <thread>

namespace kaliro::store {

void retryWhileBusy(std::chrono::milliseconds limit, const std::function<void()>& attempt)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        try {
            attempt();
            return;
        } catch (const StoreError& error) {
            // The deadline is looked at only after a failure, so even a zero limit gives one
            // attempt.
            if (error.primaryCode() != SQLITE_BUSY || std::chrono::steady_clock::now() >= deadline)
                throw;
        }
        // The upper bound is exclusive: 1 to 20 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(QRandomGenerator::global()->bounded(1, 21)));
    }
}

}  // namespace kaliro::store
