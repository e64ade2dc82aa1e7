/*
 * Checks a stream that remembers its latest value and delivers to subscribers through the event
 * loop of their context's thread. Subscribing queues the remembered value, if there is one, and
 * later values follow in order. Cancelling the subscription or destroying the context stops
 * delivery, even of values already queued.
 */
#include "app/base/replay_stream.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>

using namespace kaliro;

TEST(ReplayStream, NewSubscriberGetsLatestThenLaterValuesInOrder)
{
    ReplayStream<int> stream(1);
    // The 2 replaces the initial 1, so the subscriber starts from 2 and never sees the 1.
    stream.publish(2);
    QObject context;
    std::vector<int> seen;
    auto sub = stream.subscribe(&context, [&](const int& v) { seen.push_back(v); });
    EXPECT_TRUE(seen.empty()) << "delivery is queued, never inside subscribe";
    stream.publish(3);
    stream.publish(4);
    testenv::drainEvents();
    EXPECT_EQ(seen, (std::vector<int>{2, 3, 4}));
}

TEST(ReplayStream, CancelledSubscriptionDropsQueuedValues)
{
    ReplayStream<int> stream;
    QObject context;
    int calls = 0;
    auto sub = stream.subscribe(&context, [&](const int&) { ++calls; });
    stream.publish(1);
    sub.cancel();
    testenv::drainEvents();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(stream.subscriberCount(), 0u);
}

TEST(ReplayStream, ValuesPublishedOnAnotherThreadArriveOnTheSubscribersThread)
{
    ReplayStream<int> stream;
    QObject context;
    QThread* deliveredOn = nullptr;
    auto sub = stream.subscribe(&context, [&](const int&) { deliveredOn = QThread::currentThread(); });
    std::unique_ptr<QThread> publisher(QThread::create([&] { stream.publish(7); }));
    publisher->start();
    // This thread is blocked until the publisher has ended, so the value can be delivered only by
    // the wait below.
    publisher->wait();
    ASSERT_TRUE(testenv::waitUntil([&] { return deliveredOn != nullptr; }));
    EXPECT_EQ(deliveredOn, QThread::currentThread());
}

TEST(ReplayStream, DestroyedContextReceivesNothing)
{
    ReplayStream<int> stream(1);
    int calls = 0;
    auto context = std::make_unique<QObject>();
    auto sub = stream.subscribe(context.get(), [&](const int&) { ++calls; });
    // Two values are at stake: the 1 queued by subscribing, and the 2 published after the context
    // is gone.
    context.reset();
    stream.publish(2);
    testenv::drainEvents();
    EXPECT_EQ(calls, 0);
}

// A publisher on another thread never posts to a context after its subscription was
// cancelled: the context can be destroyed right after the cancel. (A post that slipped
// in between left an event for a freed receiver, which the sanitized build reports.)
TEST(ReplayStream, AContextCanGoRightAfterItsCancelWhileAnotherThreadPublishes)
{
    ReplayStream<int> stream(0);
    std::atomic<bool> stop{false};
    std::unique_ptr<QThread> publisher(QThread::create([&] {
        for (int value = 1; !stop; ++value)
            stream.publish(value);
    }));
    publisher->start();
    for (int round = 0; round < 3000; ++round) {
        auto context = std::make_unique<QObject>();
        StreamSubscription sub = stream.subscribe(context.get(), [](const int&) {});
        QCoreApplication::processEvents();
        sub.cancel();
        context.reset();
    }
    // The publisher uses the stream and the flag by reference, so it has to stop and be joined
    // before they are destroyed.
    stop = true;
    publisher->wait();
    testenv::drainEvents();
}
