/*
 * Sends encoded requests through a queued messenger to the handlers of the host API and compares
 * the decoded replies. A scripted API stands behind the handlers: it records what reaches it and
 * answers through functions that each test can replace. Success is a list with one value, null for
 * the operations without a result. Failure is a list of code, message and details, whether the API
 * returned an error or something threw.
 */
#include "host/channels/windows_host_api.h"

#include "host/tests/host_channel_test_support.h"
#include "platform/embedding/channel_names.h"
#include "platform/embedding/queued_binary_messenger.h"

#include <stdexcept>

using namespace kaliro::embedding;
using namespace kaliro::host::testing;

namespace {

const std::string kDisable = channelName("kaliro.WindowsHostApi.disableDNS");
const std::string kUndo = channelName("kaliro.WindowsHostApi.undoDisableDNS");
const std::string kAdmin = channelName("kaliro.WindowsHostApi.isRunningAsAdmin");

// The default answers succeed, so a test replaces just the one it is about. The recorded indices
// and undo calls show whether a request got as far as the API.
struct ScriptedHostApi final : zuel::WindowsHostApi {
    std::vector<std::int64_t> disabledIndices;
    int undoCalls = 0;
    std::function<ChannelStatus()> disableAnswer = [] { return ChannelStatus(); };
    std::function<ChannelStatus()> undoAnswer = [] { return ChannelStatus(); };
    std::function<ChannelResult<bool>()> adminAnswer = [] { return ChannelResult<bool>(false); };

    ChannelStatus disableDNS(std::int64_t index) override
    {
        disabledIndices.push_back(index);
        return disableAnswer();
    }
    ChannelStatus undoDisableDNS() override
    {
        ++undoCalls;
        return undoAnswer();
    }
    ChannelResult<bool> isRunningAsAdmin() override { return adminAnswer(); }
};

class WindowsHostApiTest : public ::testing::Test {
protected:
    void SetUp() override { zuel::WindowsHostApi::setUp(messenger, &api); }

    QueuedBinaryMessenger messenger;
    ScriptedHostApi api;
};

// The reply for a thrown exception: its text as the code, then the fixed word Error and no
// details. An error returned by the API keeps its own three fields instead.
ChannelValue errorReply(const char* text)
{
    return ChannelList{text, "Error", nullptr};
}

}  // namespace

TEST_F(WindowsHostApiTest, DisableDnsRequestsAndTheirReplies)
{
    struct Case {
        const char* name;
        ChannelMessage request;
        ChannelValue reply;
        // Empty when the request must fail before the API is called.
        std::optional<std::int64_t> reachedIndex;
    };
    // 2^40 + 5 would arrive as 5 if the index were cut to 32 bits on the way.
    const std::int64_t wide = (std::int64_t{1} << 40) + 5;
    // Integers of both widths are accepted, but text and doubles are not converted. A request
    // without a message fails just like an encoded null, and the error texts are compared word for
    // word.
    const std::vector<Case> cases = {
        {"32-bit index widened", encoded(ChannelList{std::int32_t{7}}), ChannelList{nullptr}, 7},
        {"64-bit index", encoded(ChannelList{wide}), ChannelList{nullptr}, wide},
        {"extra arguments ignored", encoded(ChannelList{std::int64_t{3}, "x"}), ChannelList{nullptr}, 3},
        {"empty list", encoded(ChannelList{}), errorReply("invalid vector subscript"), std::nullopt},
        {"null index", encoded(ChannelList{nullptr}), errorReply("index_arg unexpectedly null."), std::nullopt},
        {"index as text", encoded(ChannelList{"7"}), errorReply("bad variant access"), std::nullopt},
        {"index as double", encoded(ChannelList{7.0}), errorReply("bad variant access"), std::nullopt},
        {"null instead of a list", encoded(nullptr), errorReply("bad variant access"), std::nullopt},
        {"no message", {}, errorReply("bad variant access"), std::nullopt},
        {"malformed bytes", {5, 0}, errorReply("Unknown type code 5"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One API object serves all rows, so the indices of the row before must go first.
        api.disabledIndices.clear();
        EXPECT_EQ(decoded(ask(messenger, kDisable, c.request)), c.reply);
        if (c.reachedIndex)
            EXPECT_EQ(api.disabledIndices, std::vector<std::int64_t>{*c.reachedIndex});
        else
            EXPECT_TRUE(api.disabledIndices.empty());
    }
}

TEST_F(WindowsHostApiTest, OperationErrorsAndExceptionsBecomeErrorReplies)
{
    const ChannelMessage request = encoded(ChannelList{std::int32_t{1}});
    api.disableAnswer = [] { return ChannelStatus(zuel::ChannelError("FwpmEngineOpen0Access is denied.\r\n")); };
    // An error made from a code alone is sent with an empty message and null details.
    EXPECT_EQ(decoded(ask(messenger, kDisable, request)), ChannelValue(ChannelList{"FwpmEngineOpen0Access is denied.\r\n", "", nullptr}));

    // The return type is spelled out because a lambda that only throws would be deduced to return
    // void.
    api.disableAnswer = []() -> ChannelStatus { throw std::logic_error("broken"); };
    EXPECT_EQ(decoded(ask(messenger, kDisable, request)), errorReply("broken"));

    api.undoAnswer = [] { return ChannelStatus(zuel::ChannelError("code", "message", std::int32_t{4})); };
    EXPECT_EQ(decoded(ask(messenger, kUndo, {})), ChannelValue(ChannelList{"code", "message", std::int32_t{4}}));

    api.adminAnswer = []() -> ChannelResult<bool> { throw std::runtime_error("no token"); };
    EXPECT_EQ(decoded(ask(messenger, kAdmin, {})), errorReply("no token"));

    api.adminAnswer = [] { return ChannelResult<bool>(zuel::ChannelError("denied")); };
    EXPECT_EQ(decoded(ask(messenger, kAdmin, {})), ChannelValue(ChannelList{"denied", "", nullptr}));
}

TEST_F(WindowsHostApiTest, UndoAndAdminAnswerTheSameWhateverTheRequest)
{
    api.adminAnswer = [] { return ChannelResult<bool>(true); };
    // These two operations take no arguments, so even the lone byte 5, an unknown type code for
    // disableDNS, must not turn their answer into an error.
    for (const ChannelMessage& request : {ChannelMessage{}, encoded(nullptr), encoded(ChannelList{"x"}), ChannelMessage{5}}) {
        EXPECT_EQ(decoded(ask(messenger, kUndo, request)), ChannelValue(ChannelList{nullptr}));
        EXPECT_EQ(decoded(ask(messenger, kAdmin, request)), ChannelValue(ChannelList{true}));
    }
    // One undo for each of the four requests.
    EXPECT_EQ(api.undoCalls, 4);
}

TEST_F(WindowsHostApiTest, SetUpWithoutApiRemovesTheHandlers)
{
    zuel::WindowsHostApi::setUp(messenger, nullptr);
    // Without a handler the reply is empty, which differs from an encoded null or an error list.
    for (const std::string& channel : {kDisable, kUndo, kAdmin})
        EXPECT_TRUE(ask(messenger, channel, encoded(ChannelList{std::int32_t{1}})).empty()) << channel;

    zuel::WindowsHostApi::setUp(messenger, &api, "second");
    // The suffix is joined to the channel name with a dot, and registering under it leaves the
    // plain name without a handler.
    EXPECT_TRUE(messenger.hasHandler(kAdmin + ".second"));
    EXPECT_FALSE(messenger.hasHandler(kAdmin));
}
