/*
 * Checks the delivery rules of a messenger that passes messages and replies through the event
 * loop. A test installs a handler on one channel, sends bytes, turns the loop with waitUntil() or
 * drainEvents(), and looks at what the sender's callback collected. Together the cases require
 * that a send with a callback gets one reply, whether the handler answers at once, later, from
 * another thread or not at all. The last case covers what happens to messages still queued when
 * the messenger goes.
 */
#include "platform/embedding/queued_binary_messenger.h"

#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <QThread>

#include <optional>
#include <thread>

using namespace kaliro::embedding;
using kaliro::testenv::drainEvents;
using kaliro::testenv::waitUntil;

namespace {

const std::string kChannel = "kaliro.channel.test.echo";

// Collects every reply in order, so a test can tell one reply from two and an empty reply from
// none.
struct Received {
    std::vector<ChannelMessage> replies;
    BinaryReplyCallback callback()
    {
        // The callback holds this object's address, so the object must stay in place until the
        // last reply has come.
        return [this](ChannelMessage reply) { replies.push_back(std::move(reply)); };
    }
};

}  // namespace

TEST(QueuedBinaryMessenger, DeliversLaterAndRepliesThroughTheQueue)
{
    QueuedBinaryMessenger messenger;
    bool inHandler = false;
    int handled = 0;
    Received received;
    messenger.setMessageHandler(kChannel, [&](ChannelMessage message, ChannelReply reply) {
        ++handled;
        inHandler = true;
        reply(message);
        // The sender's callback must not run inside the handler.
        EXPECT_TRUE(received.replies.empty());
        inHandler = false;
    });

    messenger.send(kChannel, {1, 2, 3}, received.callback());
    EXPECT_EQ(handled, 0) << "a handler never runs inside send()";

    ASSERT_TRUE(waitUntil([&] { return !received.replies.empty(); }));
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(received.replies.front(), (ChannelMessage{1, 2, 3}));
}

TEST(QueuedBinaryMessenger, DeferredReplyAndSecondReplyIgnored)
{
    QueuedBinaryMessenger messenger;
    std::optional<ChannelReply> kept;
    messenger.setMessageHandler(kChannel, [&](ChannelMessage, ChannelReply reply) { kept = reply; });
    Received received;
    messenger.send(kChannel, {9}, received.callback());

    ASSERT_TRUE(waitUntil([&] { return kept.has_value(); }));
    // The handler has returned without answering. Turning the loop again would bring out an
    // automatic reply, and none may come while a copy of the reply object is kept.
    drainEvents();
    EXPECT_TRUE(received.replies.empty());

    (*kept)({4});
    (*kept)({5});
    ASSERT_TRUE(waitUntil([&] { return !received.replies.empty(); }));
    drainEvents();
    // Dropping an unused reply answers the sender with empty bytes, as a case in the next test
    // shows. This one has been used, so letting go of it must add nothing.
    kept.reset();
    drainEvents();
    // Of the two calls only the first counts: {4} arrives and {5} is dropped.
    ASSERT_EQ(received.replies.size(), 1u);
    EXPECT_EQ(received.replies.front(), ChannelMessage{4});
}

TEST(QueuedBinaryMessenger, EmptyReplyWhenNobodyAnswers)
{
    struct Case {
        const char* name;
        std::function<void(QueuedBinaryMessenger&)> arrange;
    };
    const std::vector<Case> cases = {
        {"no handler", [](QueuedBinaryMessenger&) {}},
        {"handler removed",
         [](QueuedBinaryMessenger& m) {
             m.setMessageHandler(kChannel, [](ChannelMessage, ChannelReply reply) { reply({1}); });
             // An empty handler removes the one installed just before. Had that one stayed, the
             // reply would be {1} and not empty.
             m.setMessageHandler(kChannel, {});
         }},
        {"handler drops the reply", [](QueuedBinaryMessenger& m) { m.setMessageHandler(kChannel, [](ChannelMessage, ChannelReply) {}); }},
        {"handler throws", [](QueuedBinaryMessenger& m) {
             m.setMessageHandler(kChannel, [](ChannelMessage, ChannelReply) { throw std::runtime_error("boom"); });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new messenger for each case keeps one case's handler from answering the next.
        QueuedBinaryMessenger messenger;
        c.arrange(messenger);
        Received received;
        messenger.send(kChannel, {1}, received.callback());
        ASSERT_TRUE(waitUntil([&] { return !received.replies.empty(); }));
        // Gives a second reply the chance to arrive before the count is checked.
        drainEvents();
        ASSERT_EQ(received.replies.size(), 1u);
        EXPECT_TRUE(received.replies.front().empty());
    }
}

TEST(QueuedBinaryMessenger, HandlerInstalledAfterSendStillGetsTheMessage)
{
    // Delivery looks the handler up when the message arrives, so the host may finish
    // installing its channels after the application has started sending.
    QueuedBinaryMessenger messenger;
    Received received;
    messenger.send(kChannel, {7}, received.callback());
    messenger.setMessageHandler(kChannel, [](ChannelMessage message, ChannelReply reply) { reply(message); });
    ASSERT_TRUE(waitUntil([&] { return !received.replies.empty(); }));
    EXPECT_EQ(received.replies.front(), ChannelMessage{7});
}

TEST(QueuedBinaryMessenger, ReplyFromAnotherThreadArrivesOnTheMessengersThread)
{
    QueuedBinaryMessenger messenger;
    std::thread worker;
    messenger.setMessageHandler(kChannel, [&](ChannelMessage message, ChannelReply reply) {
        // The reply object is copied into the thread and called there, while the handler itself
        // returns at once without answering.
        worker = std::thread([reply, message] { reply(message); });
    });
    QThread* replyThread = nullptr;
    messenger.send(kChannel, {3}, [&](ChannelMessage) { replyThread = QThread::currentThread(); });
    ASSERT_TRUE(waitUntil([&] { return replyThread != nullptr; }));
    // A std::thread that is still joinable when destroyed ends the program, so it is joined before
    // the test returns. It has surely been started by now, as the reply came from it.
    worker.join();
    EXPECT_EQ(replyThread, messenger.thread());
}

TEST(QueuedBinaryMessenger, SendsWithoutCallbackAndQueuedMessagesDieWithTheMessenger)
{
    int handled = 0;
    {
        QueuedBinaryMessenger messenger;
        messenger.setMessageHandler(kChannel, [&](ChannelMessage, ChannelReply reply) {
            ++handled;
            reply({1});
        });
        // With no callback given, the handler still receives a reply object it can call.
        messenger.send(kChannel, {1});
        ASSERT_TRUE(waitUntil([&] { return handled == 1; }));
        // Nothing turns the event loop between this send and the end of the block, so the
        // messenger is destroyed with the message still queued.
        messenger.send(kChannel, {2});
    }
    drainEvents();
    // Still 1: the queued message was discarded and not delivered late to a handler whose
    // messenger is gone.
    EXPECT_EQ(handled, 1);
}
