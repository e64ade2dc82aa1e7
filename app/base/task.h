#pragma once

#include "app/base/error.h"
#include "app/base/futures.h"
#include "app/base/replay_stream.h"
#include "app/base/shared_result.h"

#include <QCoreApplication>
#include <QFuture>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

namespace kaliro {

// How far a long job has come: `done` of `total` units (bytes, files; a total of 0
// means unknown) and a short text of what it does now.
struct TaskProgress {
    qint64 done = 0;
    qint64 total = 0;
    QString status;
    bool operator==(const TaskProgress&) const = default;
};

// The one way a task fails: the text of what went wrong, or a cancellation (by
// cancel(), or because the object the task ran for is gone).
class TaskFailure : public Error {
public:
    explicit TaskFailure(const QString& text, bool cancelled = false) : Error(text), m_cancelled(cancelled) {}
    bool cancelled() const { return m_cancelled; }

    // `error` as a TaskFailure: itself when it is one, else one with its text.
    static std::exception_ptr from(const std::exception_ptr& error);
    // Whether `error` is a task's cancellation.
    static bool isCancellation(const std::exception_ptr& error);

private:
    bool m_cancelled;
};

namespace task_detail {

// What every task has, whatever its result: progress, cancellation, its end.
struct Core {
    ReplayStream<TaskProgress> progress;
    SharedResult<void> ended;
    std::atomic<bool> cancelled{false};
    std::mutex mutex;
    std::vector<std::function<void()>> onCancel;
    QMetaObject::Connection contextGone;

    // Runs the cancel hooks once; true when this call cancelled the task.
    bool cancel();
};

}  // namespace task_detail

// What a task's work sees of its task. Thread-safe.
class TaskControl {
public:
    explicit TaskControl(std::shared_ptr<task_detail::Core> core) : m_core(std::move(core)) {}

    void report(TaskProgress progress) const { m_core->progress.publish(std::move(progress)); }
    bool isCancelled() const { return m_core->cancelled; }
    // `hook` runs once when the task is cancelled (at once when it already is), on the
    // thread that cancels it: it stops what the work waits for (a download, a timer).
    void onCancel(std::function<void()> hook) const;

private:
    std::shared_ptr<task_detail::Core> m_core;
};

// A long job's handle without its result type, for whoever only shows it (the frame's
// message bars): its progress, cancel(), and a future of its end that fails with the
// task's TaskFailure.
class TaskHandle {
public:
    explicit TaskHandle(std::shared_ptr<task_detail::Core> core) : m_core(std::move(core)) {}

    const ReplayStream<TaskProgress>& progress() const { return m_core->progress; }
    void cancel() const { m_core->cancel(); }
    // Each call gets a future of its own.
    QFuture<void> ended() const { return m_core->ended.future(); }
    bool isEnded() const { return m_core->ended.isSettled(); }

private:
    std::shared_ptr<task_detail::Core> m_core;
};

// A long job (a download, an installer fetch): progress on a replay stream, cancel(),
// and one result. `work` runs when start() is called (on the context's thread), so
// that whoever shows the task can watch it from its first step, and a task cancelled
// before then never runs. The result fails with a TaskFailure
// only: the work's own failure (a throw or a failed future), or a cancellation, which
// ends the task at once without waiting for the work; what the work hands back later is
// then dropped. When `context` is destroyed first the task is cancelled. The work's
// future is continued on the application object (in Qt 6.4 a continuation whose
// context dies first aborts), so nothing waits on `context` after it is gone.
template <typename T>
class Task {
public:
    using Work = std::function<QFuture<T>(const TaskControl&)>;

    Task(QObject* context, Work work) : m_state(std::make_shared<State>())
    {
        m_state->work = std::move(work);
        auto state = m_state;
        if (!context) {
            cancelState(state);
            return;
        }
        m_state->core->contextGone = QObject::connect(context, &QObject::destroyed, [state] { cancelState(state); });
    }

    // Runs the work, once; nothing when the task is cancelled or has ended.
    const Task& start() const
    {
        Work work = std::exchange(m_state->work, {});
        if (work && !m_state->core->cancelled && !m_state->core->ended.isSettled())
            run(m_state, work);
        return *this;
    }

    const ReplayStream<TaskProgress>& progress() const { return m_state->core->progress; }
    void cancel() const { cancelState(m_state); }
    // Each call gets a future of its own (a QFuture keeps only one continuation).
    QFuture<T> result() const
    {
        if constexpr (std::is_void_v<T>)
            return m_state->core->ended.future();
        else
            return m_state->result.future();
    }
    TaskHandle handle() const { return TaskHandle(m_state->core); }

    // A task that has already failed with `text` (nothing to run).
    static Task failed(QObject* context, const QString& text)
    {
        Task task(context, [text](const TaskControl&) -> QFuture<T> { throw TaskFailure(text); });
        task.start();
        return task;
    }

private:
    struct Empty {};
    struct State {
        std::shared_ptr<task_detail::Core> core = std::make_shared<task_detail::Core>();
        Work work;
        std::conditional_t<std::is_void_v<T>, Empty, SharedResult<T>> result;
    };

    static void run(const std::shared_ptr<State>& state, const Work& work)
    {
        QFuture<T> running;
        try {
            running = work(TaskControl(state->core));
        } catch (...) {
            settleFailure(state, std::current_exception());
            return;
        }
        onceFinished(running, QCoreApplication::instance(), [state](QFuture<T> done) {
            try {
                done.waitForFinished();  // rethrows the work's failure
            } catch (...) {
                return settleFailure(state, std::current_exception());
            }
            // A failed future counts as cancelled too: only now does that mean abandoned.
            if (done.isCanceled())
                return settleAbandoned(state);
            if constexpr (std::is_void_v<T>)
                settleSuccess(state);
            else
                settleSuccess(state, done.result());
        });
    }

    // The work's future was cancelled without a result (its promise went unsettled).
    static void settleAbandoned(const std::shared_ptr<State>& state)
    {
        settleFailure(state, std::make_exception_ptr(TaskFailure(QStringLiteral("the work was abandoned"))));
    }

    static void cancelState(const std::shared_ptr<State>& state)
    {
        if (state->core->cancel())
            settleFailure(state, std::make_exception_ptr(TaskFailure(QStringLiteral("cancelled"), true)));
    }

    template <typename... Value>
    static void settleSuccess(const std::shared_ptr<State>& state, Value... value)
    {
        if (state->core->ended.isSettled())
            return;
        if constexpr (!std::is_void_v<T>)
            state->result.succeed(std::move(value)...);
        state->core->ended.succeed();
        QObject::disconnect(state->core->contextGone);
    }

    static void settleFailure(const std::shared_ptr<State>& state, const std::exception_ptr& error)
    {
        const std::exception_ptr failure = TaskFailure::from(error);
        if constexpr (!std::is_void_v<T>)
            state->result.fail(failure);
        state->core->ended.fail(failure);
        QObject::disconnect(state->core->contextGone);
    }

    std::shared_ptr<State> m_state;
};

}  // namespace kaliro
