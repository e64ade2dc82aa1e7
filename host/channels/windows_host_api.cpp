/*
 * Binds three channels to a WindowsHostApi and answers their requests. setUp installs the
 * handlers; each one passes its work as a body to answer, which runs it at once, encodes the value
 * and replies. Bad arguments and exceptions also become reply values, so the application gets an
 * answer in those cases too.
 */
#include "host/channels/windows_host_api.h"

#include "host/channels/channel_codec_serializer.h"
#include "platform/embedding/channel_names.h"

#include <exception>
#include <functional>
#include <stdexcept>

namespace zuel {

using namespace kaliro::embedding;

namespace {

// The application matches these texts, so they are given here rather than taken from
// whatever the C++ library's exceptions say.
constexpr std::string_view kNullIndex = "index_arg unexpectedly null.";
// Sent when the request is not a list and when the index is not an integer.
constexpr std::string_view kBadVariantAccess = "bad variant access";
// Sent when the argument list is empty.
constexpr std::string_view kInvalidSubscript = "invalid vector subscript";

// Runs one handler body and sends its reply; an exception becomes [text, "Error", null].
void answer(const ChannelReply& reply, const std::function<ChannelValue()>& body)
{
    // Filled by the body or by one of the catch blocks, so the single reply after them serves
    // every outcome.
    ChannelValue value;
    try {
        value = body();
    } catch (const std::exception& e) {
        value = wrapErrorMessage(e.what());
    } catch (...) {
        value = wrapErrorMessage("Unknown error");
    }
    reply(channelCodec().encodeMessage(value));
}

// A status that holds an error becomes the error reply; an empty one means success and is sent as
// a wrapped null.
ChannelValue statusReply(const ChannelStatus& status)
{
    return status ? wrapChannelError(*status) : wrapResult(nullptr);
}

}  // namespace

// The suffix is part of each channel name, so removing handlers takes the same suffix they were
// installed with.
void WindowsHostApi::setUp(BinaryMessenger& messenger, WindowsHostApi* api, std::string_view suffix)
{
    const std::string disable = channelName("kaliro.WindowsHostApi.disableDNS", suffix);
    const std::string undo = channelName("kaliro.WindowsHostApi.undoDisableDNS", suffix);
    const std::string admin = channelName("kaliro.WindowsHostApi.isRunningAsAdmin", suffix);
    if (!api) {
        messenger.setMessageHandler(disable, {});
        messenger.setMessageHandler(undo, {});
        messenger.setMessageHandler(admin, {});
        return;
    }
    // The lambdas keep only the pointer, not the object. The other two ignore the request, since
    // their calls take no arguments.
    messenger.setMessageHandler(disable, [api](ChannelMessage request, ChannelReply reply) { handleDisableDNS(*api, request, reply); });
    messenger.setMessageHandler(undo, [api](ChannelMessage, ChannelReply reply) { handleUndoDisableDNS(*api, reply); });
    messenger.setMessageHandler(admin, [api](ChannelMessage, ChannelReply reply) { handleIsRunningAsAdmin(*api, reply); });
}

void WindowsHostApi::handleDisableDNS(WindowsHostApi& api, const ChannelMessage& request, const ChannelReply& reply)
{
    // Capturing by reference is fine here because answer runs the body before it returns. A
    // request that fails to decode throws inside the body and so turns into an error reply.
    answer(reply, [&]() -> ChannelValue {
        const ChannelValue decoded = channelCodec().decodeMessage(request);
        const auto* arguments = decoded.getIf<ChannelList>();
        if (!arguments)
            return wrapErrorMessage(kBadVariantAccess);
        if (arguments->empty())
            return wrapErrorMessage(kInvalidSubscript);
        // Only the first element is read; further ones are ignored.
        const ChannelValue& indexArg = arguments->front();
        if (indexArg.isNull())
            return wrapErrorMessage(kNullIndex);
        // An integer may arrive in either width, so both are accepted and widened: an int32 of 7
        // becomes an int64 of 7. A bool, double or string is refused.
        std::int64_t index = 0;
        if (const auto* narrow = indexArg.getIf<std::int32_t>())
            index = *narrow;
        else if (const auto* wide = indexArg.getIf<std::int64_t>())
            index = *wide;
        else
            return wrapErrorMessage(kBadVariantAccess);
        return statusReply(api.disableDNS(index));
    });
}

void WindowsHostApi::handleUndoDisableDNS(WindowsHostApi& api, const ChannelReply& reply)
{
    answer(reply, [&] { return statusReply(api.undoDisableDNS()); });
}

void WindowsHostApi::handleIsRunningAsAdmin(WindowsHostApi& api, const ChannelReply& reply)
{
    answer(reply, [&] {
        // The result holds either an error or the bool; the error is tested first, so the std::get
        // below cannot throw for the wrong alternative.
        const ChannelResult<bool> result = api.isRunningAsAdmin();
        if (const auto* error = std::get_if<ChannelError>(&result))
            return wrapChannelError(*error);
        return wrapResult(std::get<bool>(result));
    });
}

}  // namespace zuel
