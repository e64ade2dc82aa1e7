/*
 * Drives the plugin's channel end to end: a test installs a handler through the exported C
 * function, the C++ registration or the API's setUp, sends raw bytes with ask() and compares the
 * decoded reply. The messenger delivers through the event loop, so ask() runs that loop until the
 * reply callback has fired. Each test builds its own messenger, so no handler carries over between
 * tests.
 */
#include "plugins/elvo_windows/elvo_windows_plugin.h"
#include "plugins/elvo_windows/elvo_windows_plugin_c_api.h"
#include "plugins/elvo_windows/process_elevation.h"

#include "platform/embedding/channel_names.h"
#include "platform/embedding/plugin_registry.h"
#include "platform/embedding/queued_binary_messenger.h"
#include "platform/embedding/standard_message_codec.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

using namespace kaliro::embedding;
using kaliro::testenv::waitUntil;

namespace {

const std::string kChannel = channelName("elvo_windows.ElvoWindowsApi.isRunningAsAdmin");

// Sends one request and waits for its raw reply.
ChannelMessage ask(BinaryMessenger& messenger, ChannelMessage request)
{
    std::optional<ChannelMessage> reply;
    messenger.send(kChannel, std::move(request), [&](ChannelMessage bytes) { reply = std::move(bytes); });
    // EXPECT rather than ASSERT, because the fatal form can't be used in a function that returns a
    // value.
    EXPECT_TRUE(waitUntil([&] { return reply.has_value(); }));
    // An empty message is also the real reply of a channel without a handler, so only the failed
    // expectation above tells a timeout apart.
    return reply.value_or(ChannelMessage{});
}

ChannelValue decoded(const ChannelMessage& reply)
{
    return StandardMessageCodec().decodeMessage(reply);
}

}  // namespace

TEST(ElvoWindowsPlugin, ExportedRegistrationAnswersWhateverTheRequestHolds)
{
    QueuedBinaryMessenger messenger;
    PluginRegistry registry(messenger);
    ElvoWindowsPluginCApiRegisterWithRegistrar(registry.registrarForPlugin("ElvoWindowsPluginCApi"));
    EXPECT_EQ(registry.pluginCount(), 1u);

    // Computed by the same query in the same process, so the test holds for root and for an
    // ordinary user alike.
    const ChannelValue expected = ChannelList{kaliro::processIsElevated()};
    const std::vector<std::pair<const char*, ChannelMessage>> requests = {
        {"null", StandardMessageCodec().encodeMessage(nullptr)},
        {"no message", {}},
        {"a list", StandardMessageCodec().encodeMessage(ChannelList{"x", 7})},
        {"malformed bytes", {5, 1}},
    };
    for (const auto& [name, request] : requests) {
        SCOPED_TRACE(name);
        EXPECT_EQ(decoded(ask(messenger, request)), expected);
    }
}

TEST(ElvoWindowsPlugin, AnswersTheElevationItIsGiven)
{
    // The injected query replaces the process's own, so both answers are covered whatever rights
    // the test runs with.
    for (bool elevated : {false, true}) {
        QueuedBinaryMessenger messenger;
        PluginRegistry registry(messenger);
        auto* registrar = PluginRegistrar::fromHandle(registry.registrarForPlugin("ElvoWindowsPluginCApi"));
        elvo_windows::ElvoWindowsPlugin::registerWithRegistrar(*registrar, [elevated] { return elevated; });
        EXPECT_EQ(decoded(ask(messenger, {})), ChannelValue(ChannelList{elevated}));
    }
}

namespace {

// Forwards each call to `answer`, which must be set before a request arrives: calling an empty
// std::function throws.
struct ScriptedApi final : elvo_windows::ElvoWindowsApi {
    std::function<ChannelResult<bool>()> answer;
    ChannelResult<bool> isRunningAsAdmin() override { return answer(); }
};

}  // namespace

TEST(ElvoWindowsPlugin, ErrorsAndExceptionsBecomeErrorReplies)
{
    struct Case {
        const char* name;
        std::function<ChannelResult<bool>()> answer;
        ChannelValue reply;
    };
    // An error reply is a list of three (code, message, details), where a success is a list of
    // one. A code alone gives {"only-code", "", null}; a thrown exception puts its text in the
    // code's place, so "boom" gives {"boom", "Error", null}.
    const std::vector<Case> cases = {
        {"channel error", [] { return ChannelResult<bool>(elvo_windows::ChannelError("code", "text", std::int32_t{3})); },
         ChannelList{"code", "text", std::int32_t{3}}},
        {"error from a code alone", [] { return ChannelResult<bool>(elvo_windows::ChannelError("only-code")); },
         ChannelList{"only-code", "", nullptr}},
        {"exception", []() -> ChannelResult<bool> { throw std::runtime_error("boom"); }, ChannelList{"boom", "Error", nullptr}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueuedBinaryMessenger messenger;
        ScriptedApi api;
        api.answer = c.answer;
        elvo_windows::ElvoWindowsApi::setUp(messenger, &api);
        EXPECT_EQ(decoded(ask(messenger, {})), c.reply);
    }
}

TEST(ElvoWindowsPlugin, SetUpWithoutApiRemovesTheHandlerAndSuffixNamesAnotherChannel)
{
    QueuedBinaryMessenger messenger;
    ScriptedApi api;
    api.answer = [] { return ChannelResult<bool>(true); };
    // The suffix is joined with a dot, so the handler sits on kChannel + ".second" and the plain
    // channel stays free.
    elvo_windows::ElvoWindowsApi::setUp(messenger, &api, "second");
    EXPECT_TRUE(messenger.hasHandler(kChannel + ".second"));
    EXPECT_FALSE(messenger.hasHandler(kChannel));

    elvo_windows::ElvoWindowsApi::setUp(messenger, &api);
    // A null API takes away the handler that the line before put on the plain channel.
    elvo_windows::ElvoWindowsApi::setUp(messenger, nullptr);
    // The request is still answered, with an empty message, so a sender isn't left waiting when
    // nobody handles the channel.
    EXPECT_TRUE(ask(messenger, {}).empty());
}
