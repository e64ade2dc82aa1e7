#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFuture>
#include <QString>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <functional>
#include <type_traits>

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

// Waits for the future and returns its result, rethrowing the error it failed with.
// One that does not finish in time fails the test (and is then waited for without
// the event loop).
template <typename T>
T get(QFuture<T> future)
{
    EXPECT_TRUE(waitFor(future));
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        return future.result();
}

// The text of the error the future failed with: empty when it succeeded,
// "<still running>" when it did not finish in time.
template <typename T>
QString failureOf(QFuture<T> future, std::chrono::milliseconds timeout = std::chrono::seconds(60))
{
    if (!waitFor(future, timeout))
        return QStringLiteral("<still running>");
    try {
        future.waitForFinished();
        return {};
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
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
