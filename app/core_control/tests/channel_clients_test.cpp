/*
 * Checks the typed channel clients against the bytes and replies on the other side of a queued
 * messenger. FakeHost plays the native side by answering one channel with a prepared reply and
 * keeping each message it got; the system proxy tests use the real plugin instead. A client call
 * returns a future, which outcomeOf waits for and flattens into a CallOutcome that tables can
 * compare. The last test turns the direction round: it sends a shutdown notice to the application
 * and decodes the reply.
 */
#include "app/core_control/channels/host_channel_clients.h"
#include "app/core_control/channels/message_app_api.h"
#include "app/core_control/channels/system_proxy.h"
#include "platform/embedding/channel_names.h"
#include "platform/embedding/queued_binary_messenger.h"
#include "platform/system_proxy/system_proxy_plugin.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

using namespace kaliro;
using namespace kaliro::core_control;
using embedding::ChannelList;
using embedding::ChannelValue;
using kaliro::testenv::waitFor;

namespace {

struct CallOutcome {
    QString error;  // "<none>" on success
    // The code, message and details are filled from a ChannelError; another exception leaves them
    // empty and sets only the error text.
    QString code = {};
    std::optional<QString> message = {};
    ChannelValue details = {};
};

template <typename T>
CallOutcome outcomeOf(QFuture<T> future)
{
    // Waiting with a limit comes first, so a call that gets no answer is reported as still running
    // instead of blocking in waitForFinished. That call is then used to rethrow the stored
    // exception.
    if (!waitFor(future))
        return {QStringLiteral("<still running>")};
    try {
        future.waitForFinished();
    } catch (const ChannelError& e) {
        return {QString::fromStdString(e.what()), e.code(), e.message(), e.details()};
    } catch (const std::exception& e) {
        return {QString::fromStdString(e.what())};
    }
    return {QStringLiteral("<none>")};
}

// A native side that answers every call on one channel with `reply` and keeps what it got.
struct FakeHost {
    // The handler captures this object, so the host must not be copied or moved while it is
    // registered.
    FakeHost(embedding::BinaryMessenger& messenger, const std::string& channel) : messenger(messenger), channel(channel)
    {
        messenger.setMessageHandler(channel, [this](embedding::ChannelMessage message, embedding::ChannelReply answer) {
            received.push_back(message);
            // The reply is read when a message arrives, so a test can change it between calls with
            // replyWith.
            answer(reply);
        });
    }
    // Replaces the handler that points to this object before the object is gone.
    ~FakeHost() { messenger.setMessageHandler(channel, {}); }
    void replyWith(const ChannelValue& value) { reply = embedding::StandardMessageCodec().encodeMessage(value); }

    embedding::BinaryMessenger& messenger;
    std::string channel;
    embedding::ChannelMessage reply;
    std::vector<embedding::ChannelMessage> received;
};

const QString kNullError = QStringLiteral("Host platform returned null value for non-null return value.");

}  // namespace

TEST(HostChannelClients, BoolRepliesInEveryForm)
{
    embedding::QueuedBinaryMessenger messenger;
    const std::string channel = embedding::channelName("kaliro.WindowsHostApi.isRunningAsAdmin");
    FakeHost host(messenger, channel);
    WindowsHostApi api(messenger);
    struct Case {
        const char* name;
        ChannelValue reply;
        QString error;
        QString code;
    };
    // The length of the list decides: one element is a value, two or more are an error made of
    // code, message and details. A null message falls back to the code, so {\"denied\", null}
    // reads \"denied\". A reply that is no list is treated as if nobody had answered.
    const Case cases[] = {
        {"true", ChannelList{true}, QStringLiteral("<none>"), {}},
        {"null element", ChannelList{ChannelValue()}, kNullError, QStringLiteral("null-error")},
        {"empty list", ChannelList{}, kNullError, QStringLiteral("null-error")},
        {"error without details", ChannelList{"denied", "no token", ChannelValue()}, QStringLiteral("no token"), QStringLiteral("denied")},
        {"short error list", ChannelList{"denied", ChannelValue()}, QStringLiteral("denied"), QStringLiteral("denied")},
        {"not a list", ChannelValue(true),
         QStringLiteral("Unable to establish connection on channel: \"kaliro.channel.kaliro.WindowsHostApi.isRunningAsAdmin\"."),
         QStringLiteral("channel-error")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.replyWith(c.reply);
        auto answer = api.isRunningAsAdmin();
        const CallOutcome outcome = outcomeOf(answer);
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_EQ(outcome.code, c.code);
        // A failed future has no result, and asking it for one would throw.
        if (c.error == QStringLiteral("<none>")) {
            EXPECT_TRUE(answer.result());
        }
    }
    // No request message: the method takes no arguments.
    EXPECT_TRUE(host.received.front().empty());
}

TEST(HostChannelClients, NobodyAnsweringIsAChannelError)
{
    embedding::QueuedBinaryMessenger messenger;
    // The client is a temporary that lives until outcomeOf has returned, so it is still there when
    // the call fails.
    const CallOutcome outcome = outcomeOf(ElvoWindowsApi(messenger).isRunningAsAdmin());
    EXPECT_EQ(outcome.code, QStringLiteral("channel-error"));
    EXPECT_EQ(outcome.message,
              QStringLiteral("Unable to establish connection on channel: \"kaliro.channel.elvo_windows.ElvoWindowsApi.isRunningAsAdmin\"."));
    EXPECT_TRUE(outcome.details.isNull());
}

TEST(HostChannelClients, DisableDnsSendsA64BitIndex)
{
    embedding::QueuedBinaryMessenger messenger;
    FakeHost host(messenger, embedding::channelName("kaliro.WindowsHostApi.disableDNS"));
    host.replyWith(ChannelList{});
    WindowsHostApi api(messenger);
    EXPECT_EQ(outcomeOf(api.disableDNS(7)).error, QStringLiteral("<none>"));
    // [int64 7]: list of one, type code 4, eight little-endian bytes.
    const embedding::ChannelMessage expected{12, 1, 4, 7, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(host.received.size(), 1u);
    EXPECT_EQ(host.received.front(), expected);

    FakeHost undo(messenger, embedding::channelName("kaliro.WindowsHostApi.undoDisableDNS"));
    // Three elements make this an error, and the 64-bit 5 has to arrive unchanged as its details.
    undo.replyWith(ChannelList{"wfp", "engine closed", ChannelValue(std::int64_t{5})});
    const CallOutcome failed = outcomeOf(api.undoDisableDNS());
    EXPECT_EQ(failed.code, QStringLiteral("wfp"));
    EXPECT_EQ(failed.details, ChannelValue(std::int64_t{5}));
}

// Follows one settings value all the way: encoded to exact bytes, sent through the client to the
// plugin, decoded again, and finally removed.
TEST(SystemProxyChannel, SettingsTravelAsType129ToThePlugin)
{
    embedding::QueuedBinaryMessenger messenger;
    system_proxy::SystemProxyPlugin plugin(messenger);
    SystemProxyHostApi api(messenger);
    const SystemProxySettings settings{QStringLiteral("127.0.0.1:7890"), std::nullopt, QStringLiteral("localhost;127.*")};

    // The exact bytes: [custom 129 [server, none, bypass]].
    const auto bytes = embedding::StandardMessageCodec(SystemProxyCodecSerializer::instance())
                           .encodeMessage(ChannelList{ChannelValue(std::make_shared<const SystemProxySettingsValue>(settings))});
    const std::string server = "127.0.0.1:7890", bypass = "localhost;127.*";
    // Outer list (12) of one element, custom type 129, then its content: a list (12) of three, a
    // string (7) of 14 bytes for the server, 0 for the missing second value, and a string of 15
    // bytes for the bypass list. Lengths this small take a single byte.
    embedding::ChannelMessage expected{12, 1, 129, 12, 3, 7, static_cast<std::uint8_t>(server.size())};
    expected.insert(expected.end(), server.begin(), server.end());
    expected.push_back(0);
    expected.push_back(7);
    expected.push_back(static_cast<std::uint8_t>(bypass.size()));
    expected.insert(expected.end(), bypass.begin(), bypass.end());
    EXPECT_EQ(bytes, expected);

    EXPECT_EQ(outcomeOf(api.setSystemProxy(settings)).error, QStringLiteral("<none>"));
    ASSERT_TRUE(plugin.current().has_value());
    EXPECT_EQ(plugin.current()->server, server);
    EXPECT_FALSE(plugin.current()->second.has_value());
    EXPECT_EQ(plugin.current()->bypass, bypass);

    // Type 129 reads back into settings.
    const ChannelValue decoded = embedding::StandardMessageCodec(SystemProxyCodecSerializer::instance()).decodeMessage(bytes);
    const auto* value = decoded.as<ChannelList>().front().custom(SystemProxySettingsValue::kTypeCode);
    ASSERT_NE(value, nullptr);
    // The cast relies on the two lines above: the value was asked for by its type code, and a null
    // would have ended the test.
    EXPECT_EQ(static_cast<const SystemProxySettingsValue*>(value)->settings(), settings);

    EXPECT_EQ(outcomeOf(api.removeSystemProxy()).error, QStringLiteral("<none>"));
    EXPECT_FALSE(plugin.current().has_value());
}

// The static functions have no messenger of their own, so install has to come first. The plugin is
// registered afterwards on the same messenger and is reached without a second install.
TEST(SystemProxyChannel, FacadeUsesTheInstalledMessenger)
{
    embedding::QueuedBinaryMessenger messenger;
    SystemProxy::install(messenger);
    // No plugin registered: the connection error of the set channel.
    EXPECT_EQ(outcomeOf(SystemProxy::setSystemProxy({})).message,
              QStringLiteral("Unable to establish connection on channel: \"kaliro.channel.system_proxy.SystemProxyHostApi.setSystemProxy\"."));
    system_proxy::SystemProxyPlugin plugin(messenger);
    EXPECT_EQ(outcomeOf(SystemProxy::removeSystemProxy()).error, QStringLiteral("<none>"));
}

namespace {
// Counts the notices and answers each with `failure`, or with success while that is null.
class ScriptedShutdown : public ShutdownNoticeReceiver {
public:
    QFuture<void> notifyShutdown() override
    {
        ++calls;
        if (!failure)
            return QtFuture::makeReadyFuture();
        return QtFuture::makeExceptionalFuture(failure);
    }
    std::exception_ptr failure;
    int calls = 0;
};
}  // namespace

TEST(MessageAppApi, ShutdownNoticeReplies)
{
    embedding::QueuedBinaryMessenger messenger;
    ScriptedShutdown receiver;
    MessageAppApi::setUp(messenger, receiver);
    struct Case {
        const char* name;
        std::exception_ptr failure;
        ChannelValue reply;
    };
    // Success is an empty list. A ChannelError keeps its own code and a null message, while
    // another exception gets the code \"error\" with its what() text as the message.
    const Case cases[] = {
        {"success", nullptr, ChannelList{}},
        {"channel error", std::make_exception_ptr(ChannelError(QStringLiteral("channel-error"), std::nullopt)),
         ChannelList{"channel-error", ChannelValue(), ChannelValue()}},
        {"other error", std::make_exception_ptr(std::runtime_error("stop failed")), ChannelList{"error", "stop failed", ChannelValue()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        receiver.failure = c.failure;
        // New for each row, so the wait below cannot be satisfied by the reply to an earlier
        // notice.
        std::optional<ChannelValue> reply;
        messenger.send(embedding::channelName("kaliro.MessageAppApi.notifyShutdown"), {},
                       [&](embedding::ChannelMessage message) { reply = embedding::StandardMessageCodec().decodeMessage(message); });
        ASSERT_TRUE(testenv::waitUntil([&] { return reply.has_value(); }));
        EXPECT_EQ(*reply, c.reply);
    }
    EXPECT_EQ(receiver.calls, 3);
}
