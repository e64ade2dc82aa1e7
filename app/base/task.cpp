/*
 * Converts exceptions to TaskFailure and runs a task's cancel hooks.
 */
#include "app/base/task.h"

namespace kaliro {

std::exception_ptr TaskFailure::from(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TaskFailure&) {
        // Returning the same pointer keeps the cancelled flag.
        return error;
    } catch (...) {
        return std::make_exception_ptr(TaskFailure(errorText(error)));
    }
}

bool TaskFailure::isCancellation(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TaskFailure& failure) {
        return failure.cancelled();
    } catch (...) {
        return false;
    }
}

namespace task_detail {

bool Core::cancel()
{
    // A task that has ended stays as it ended.
    if (ended.isSettled() || cancelled.exchange(true))
        return false;
    std::vector<std::function<void()>> hooks;
    {
        std::lock_guard lock(mutex);
        hooks.swap(onCancel);
    }
    // Run without the lock, so a hook may itself call onCancel.
    for (const auto& hook : hooks)
        hook();
    return true;
}

}  // namespace task_detail

void TaskControl::onCancel(std::function<void()> hook) const
{
    {
        // cancel() sets the flag before it takes this lock, so a hook is either in the list it
        // collects or sees the flag here and runs at once.
        std::lock_guard lock(m_core->mutex);
        if (!m_core->cancelled) {
            m_core->onCancel.push_back(std::move(hook));
            return;
        }
    }
    hook();
}

}  // namespace kaliro
