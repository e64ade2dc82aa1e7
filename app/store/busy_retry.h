#pragma once

#include <chrono>
#include <functional>

namespace kaliro::store {

// How long the connection goes on retrying a transaction's start or its commit that
// another connection's lock keeps busy. Each attempt already waits SQLite's busy
// timeout, but SQLite's waiting is not fair: a process that writes continuously can
// take the lock again at every release, so that no single lock lasts the timeout and
// the waiting connection still never gets it.
inline constexpr std::chrono::milliseconds kBusyRetryLimit{5000};

// Runs `attempt` again while it fails with SQLITE_BUSY and `limit` has not passed since
// the first attempt, after a short random pause (which keeps the retries out of step
// with the other writer); passes on any other failure, and the last busy one.
void retryWhileBusy(std::chrono::milliseconds limit, const std::function<void()>& attempt);

}  // namespace kaliro::store
