/*
 * Runs asynchronous steps in sequence, or waits for a group of futures, and gives one future for
 * the whole. Both ways keep their state in a shared object owned by the pending callbacks, which
 * run on the UI thread and need no lock.
 */
#include "app/base/future_steps.h"

#include "app/base/futures.h"

#include <QPromise>

#include <memory>

namespace kaliro {
namespace {

struct Sequence {
    QObject* context;
    std::vector<Step> steps;
    QPromise<void> promise;
};

void fail(const std::shared_ptr<Sequence>& sequence, std::exception_ptr error)
{
    sequence->promise.setException(std::move(error));
    sequence->promise.finish();
}

// Starts the step at `index` and continues with the next from its callback. If a step is cancelled
// without an error, or the context goes, no callback runs: the last reference to the sequence is
// dropped and the returned future is cancelled.
void runFrom(const std::shared_ptr<Sequence>& sequence, std::size_t index)
{
    if (index == sequence->steps.size()) {
        sequence->promise.finish();
        return;
    }
    whenFinished(startStep(sequence->steps[index]), sequence->context, [sequence, index](Outcome<void> done) {
        if (done.ok())
            runFrom(sequence, index + 1);
        else
            fail(sequence, done.error);
    });
}

}  // namespace

QFuture<void> startStep(const Step& step)
{
    try {
        return step();
    } catch (...) {
        // Makes a throw look like a failed future, so callers have one failure path.
        return QtFuture::makeExceptionalFuture(std::current_exception());
    }
}

QFuture<void> runInOrder(QObject* context, std::vector<Step> steps)
{
    auto sequence = std::make_shared<Sequence>();
    sequence->context = context;
    sequence->steps = std::move(steps);
    sequence->promise.start();
    QFuture<void> done = sequence->promise.future();
    runFrom(sequence, 0);
    return done;
}

QFuture<void> allSucceeded(QObject* context, const QList<QFuture<void>>& futures)
{
    struct Parts {
        std::vector<std::exception_ptr> errors;
        qsizetype left = 0;
        Completer<void> all;
    };
    auto parts = std::make_shared<Parts>();
    parts->errors.resize(std::size_t(futures.size()));
    // Set in full before the loop, because a future that has already finished may run its callback
    // at once.
    parts->left = futures.size();
    // With no futures no callback would ever settle the result.
    if (futures.isEmpty())
        parts->all.succeed();
    for (qsizetype i = 0; i < futures.size(); ++i) {
        // A cancelled part counts as done, as QtFuture::whenAll counts it.
        onceFinished(futures[i], context, [parts, i](QFuture<void> done) {
            if (std::optional<Outcome<void>> outcome = finishedOutcome(std::move(done)))
                parts->errors[std::size_t(i)] = outcome->error;
            if (--parts->left > 0)
                return;
            // Searched in list order, not finishing order: if the third future fails before the
            // first does, the first one's error is reported.
            for (const std::exception_ptr& error : parts->errors)
                if (error)
                    return parts->all.fail(error);
            parts->all.succeed();
        });
    }
    return parts->all.future();
}

}  // namespace kaliro
