#include "app/base/future_steps.h"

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

void runFrom(const std::shared_ptr<Sequence>& sequence, std::size_t index)
{
    if (index == sequence->steps.size()) {
        sequence->promise.finish();
        return;
    }
    startStep(sequence->steps[index])
        .then(sequence->context, [sequence, index] { runFrom(sequence, index + 1); })
        .onFailed(sequence->context, [sequence] { fail(sequence, std::current_exception()); });
}

}  // namespace

QFuture<void> startStep(const Step& step)
{
    try {
        return step();
    } catch (...) {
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
    QList<QFuture<void>> parts = futures;  // whenAll takes mutable iterators
    return QtFuture::whenAll(parts.begin(), parts.end()).then(context, [](const QList<QFuture<void>>& done) {
        for (QFuture<void> future : done)
            future.waitForFinished();  // rethrows its failure
    });
}

}  // namespace kaliro
