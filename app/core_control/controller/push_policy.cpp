/*
 * Turns a failed push into its consequences by looking its kind up in a constant table and running
 * the row's reactions in a fixed order. A run that ended first can make the failure a success
 * before anything is logged or shown. Otherwise the error's text goes to the log and the message
 * bar, the core may be stopped, and the caller gets back either the error or null. The table is
 * indexed by the enum's value, so rows and enumerators must stay in the same order.
 */
#include "app/core_control/controller/push_policy.h"

#include "app/core_control/controller/client_service_queue.h"
#include "app/base/error.h"
#include "app/base/notifier.h"

namespace kaliro::core_control {

namespace {

constexpr LogLevel off = LogLevel::off;
constexpr LogLevel debug = LogLevel::debug;
constexpr LogLevel error = LogLevel::error;

// In the order of Push.
//                                level  tag                                 shown  stops  fails  runEnd awaited
constexpr PushPolicy kPolicies[] = {{off, "", false, true, true, true, true},
                                    {error, "addGeoDomain error", true, true, false, true, true},
                                    {error, "removeGeoDomain error", true, true, false, true, true},
                                    {debug, "add proxyShare inbound error", false, false, false, false, true},
                                    {debug, "remove proxyShare inbound error", false, false, false, false, true},
                                    {error, "setSubscriptionInterval error", false, false, false, true, false},
                                    {error, "setAutoSubscriptionUpdate error", false, false, false, true, false},
                                    {error, "setOutboundHandlerSpeed error", false, false, false, true, false},
                                    {error, "toggleUserLog error", false, false, false, true, false},
                                    {off, "", false, false, true, true, true},
                                    {error, "updateGeo error", true, true, false, true, true},
                                    {off, "", false, false, false, true, true}};
// Catches a row added without its enumerator, or the reverse, as long as handlerChange stays last;
// two swapped rows would still compile.
static_assert(std::size(kPolicies) == static_cast<std::size_t>(Push::handlerChange) + 1);

// The type held in an exception_ptr can only be seen by rethrowing it, and `failure` must not be
// null for that.
bool runEnded(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const CoreRunEnded&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

const PushPolicy& pushPolicy(Push push) { return kPolicies[static_cast<std::size_t>(push)]; }

std::exception_ptr handlePushFailure(const PushPolicy& policy, const std::exception_ptr& failure,
                                     const std::function<void()>& stopCore)
{
    // For removeProxyShare this is skipped: an ended run is logged at debug level like its other
    // failures, and the result is still null.
    if (policy.runEndSucceeds && runEnded(failure))
        return nullptr;
    const QString text = errorText(failure);
    if (policy.level != LogLevel::off)
        appLogger().log(policy.level, QString::fromUtf8(policy.tag), text);
    if (policy.shown)
        showSnackbar(text);
    if (policy.stopsCore)
        stopCore();
    return policy.failsCaller ? failure : nullptr;
}

}  // namespace kaliro::core_control
