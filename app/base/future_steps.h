#pragma once

#include <QFuture>
#include <QList>
#include <QObject>

#include <functional>
#include <vector>

namespace kaliro {

using Step = std::function<QFuture<void>()>;

// Runs the steps one after the other on the context's thread: each starts when the one
// before has finished. Fails with the first step's failure (a step that throws
// instead of handing back a future included); later steps do not start.
QFuture<void> runInOrder(QObject* context, std::vector<Step> steps);

// Finishes when every future has; fails with the failure of the first one in the list
// that failed.
QFuture<void> allSucceeded(QObject* context, const QList<QFuture<void>>& futures);

// The step's future, or a failed one when the step throws before handing it back.
QFuture<void> startStep(const Step& step);

}  // namespace kaliro
