#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFuture>
#include <QThread>

#include <chrono>
#include <functional>

namespace kaliro::testenv {

// Runs the event loop until `done` holds or the timeout passes; returns whether it holds.
// The default is generous: sanitized builds on two busy cores are many times slower.
inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(60))
{
    QDeadlineTimer deadline(timeout);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents();
        QThread::msleep(1);
    }
    return true;
}

// Runs the event loop until the future finishes; returns whether it did in time.
template <typename T>
bool waitFor(const QFuture<T>& future, std::chrono::milliseconds timeout = std::chrono::seconds(60))
{
    return waitUntil([&] { return future.isFinished(); }, timeout);
}

// Lets queued deliveries run without waiting for anything in particular.
inline void drainEvents(int rounds = 5)
{
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents();
    }
}

}  // namespace kaliro::testenv
