#pragma once

#include "app/base/app_logger.h"

#include <QString>

#include <exception>
#include <functional>

namespace kaliro::core_control {

// The changes pushed into the running core, each with its own way of handling a failure.
enum class Push {
    selector,                // selector changes, fake DNS, a routing mode between built-in ones
    addGeoDomain,
    removeGeoDomain,
    addProxyShare,
    removeProxyShare,
    subscriptionInterval,
    autoSubscriptionUpdate,
    handlerSpeed,
    userLog,
    logAppId,
    geo,                     // the set tables changed
    handlerChange,
};

// What a failed push does.
struct PushPolicy {
    LogLevel level;       // LogLevel::off: not logged
    const char* tag;      // what it is logged under
    bool shown;           // the error's text on a message bar
    bool stopsCore;       // the core must not go on with a state the store no longer has
    bool failsCaller;     // the caller's future fails with the error
    bool runEndSucceeds;  // a run that ended before the change was sent needs nothing
    bool awaited;         // the caller's future waits for the reply
};

// The row of the policy table for `push`.
const PushPolicy& pushPolicy(Push push);

// Handles `error` of a push by `policy`: logs, shows and stops as the row says, and
// gives the error the caller's future fails with, none when it succeeds.
std::exception_ptr handlePushFailure(const PushPolicy& policy, const std::exception_ptr& error,
                                     const std::function<void()>& stopCore);

}  // namespace kaliro::core_control
