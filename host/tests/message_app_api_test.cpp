/*
 * Sends the shutdown notice over a messenger local to the test and checks how each kind of answer
 * is classed: success, an error sent by the application, or a connection error. The table pairs a
 * canned reply with the expected outcome; notify() makes the call and waits until one of the two
 * callbacks has run.
 */
#include "host/channels/message_app_api.h"

#include "host/tests/host_channel_test_support.h"
#include "platform/embedding/channel_names.h"
#include "platform/embedding/queued_binary_messenger.h"

using namespace kaliro::embedding;
using namespace kaliro::host::testing;
using kaliro::testenv::waitUntil;

namespace {

const std::string kShutdown = channelName("kaliro.MessageAppApi.notifyShutdown");
const std::string kConnectionMessage = "Unable to establish connection on channel: 'kaliro.channel.kaliro.MessageAppApi.notifyShutdown'.";

// done() turns true whichever callback runs; the test then checks that the two results exclude
// each other.
struct Outcome {
    bool succeeded = false;
    std::optional<zuel::ChannelError> error;
    bool done() const { return succeeded || error.has_value(); }
};

Outcome notify(QueuedBinaryMessenger& messenger)
{
    zuel::MessageAppApi api(messenger);
    Outcome outcome;
    api.notifyShutdown([&] { outcome.succeeded = true; }, [&](const zuel::ChannelError& e) { outcome.error = e; });
    EXPECT_TRUE(waitUntil([&] { return outcome.done(); }));
    return outcome;
}

}  // namespace

TEST(MessageAppApi, SendsNullAndReadsTheReply)
{
    const zuel::ChannelError connection("channel-error", kConnectionMessage, std::string());
    struct Case {
        const char* name;
        std::optional<ChannelMessage> reply;  // absent: no handler on the application's side
        std::optional<zuel::ChannelError> error;
    };
    // A list with fewer than two elements is a success here. Three or more with a string code and
    // a string message are the application's own error, and a fourth element is ignored. Two
    // elements, wrong types, a non-list and unreadable bytes all count as a connection error.
    const std::vector<Case> cases = {
        {"no handler", std::nullopt, connection},
        {"empty list", encoded(ChannelList{}), std::nullopt},
        {"one element", encoded(ChannelList{nullptr}), std::nullopt},
        {"error list", encoded(ChannelList{"error", "text", nullptr}), zuel::ChannelError("error", "text", nullptr)},
        {"error list with details", encoded(ChannelList{"e", "t", std::int32_t{2}, "more"}), zuel::ChannelError("e", "t", std::int32_t{2})},
        {"two elements", encoded(ChannelList{"error", "text"}), connection},
        {"code not a string", encoded(ChannelList{std::int32_t{1}, "text", nullptr}), connection},
        {"message not a string", encoded(ChannelList{"error", nullptr, nullptr}), connection},
        {"not a list", encoded("done"), connection},
        {"empty reply", ChannelMessage{}, connection},
        {"malformed reply", ChannelMessage{12, 3}, connection},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueuedBinaryMessenger messenger;
        std::optional<ChannelMessage> request;
        // An absent reply sets no handler at all, so that row tests a channel nobody listens on.
        if (c.reply) {
            // The reply is copied into the handler; the request is captured by reference, to be
            // checked after the call.
            messenger.setMessageHandler(kShutdown, [&request, reply = *c.reply](ChannelMessage message, ChannelReply answer) {
                request = message;
                answer(reply);
            });
        }
        const Outcome outcome = notify(messenger);
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_EQ(outcome.succeeded, !c.error.has_value());
        if (c.reply) {
            EXPECT_EQ(request, ChannelMessage{0}) << "the notice is the encoded null";
        }
    }
}

TEST(MessageAppApi, ConnectionErrorNamesTheChannelBetweenSingleQuotes)
{
    const zuel::ChannelError error = zuel::createConnectionError("kaliro.channel.x.Y.z");
    EXPECT_EQ(error.code, "channel-error");
    EXPECT_EQ(error.message, "Unable to establish connection on channel: 'kaliro.channel.x.Y.z'.");
    EXPECT_EQ(error.details, ChannelValue(std::string())) << "details are the empty string, not null";
}
