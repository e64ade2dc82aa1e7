/*
 * Builds futures that have already failed when they are returned, so callers handle an early
 * refusal just like a failure that arrives later.
 */
#pragma once

#include "app/core_control/runner/core_runner_error.h"

#include <QFuture>
#include <QPromise>

namespace kaliro::core_control {

inline QFuture<void> failedFuture(std::exception_ptr error)
{
    QPromise<void> promise;
    promise.start();
    promise.setException(std::move(error));
    promise.finish();
    return promise.future();
}

inline QFuture<void> failedFuture(const QString& message)
{
    return failedFuture(std::make_exception_ptr(CoreRunnerError(message)));
}

}  // namespace kaliro::core_control
