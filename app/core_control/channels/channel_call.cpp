/*
 * Carries one request over a binary channel and turns the raw reply into a value or a
 * ChannelError. The three public send methods share sendAndRead, which encodes the request and
 * passes the reply through decodeReply; they differ in how they settle their future. Each makes
 * its Completer before sending, and the reply callback holds a copy of it, so the future can be
 * returned while the reply is pending. Errors found in the reply reach the caller through that
 * future.
 */
#include "app/core_control/channels/channel_call.h"

#include "app/core_control/channels/channel_text.h"
#include "app/base/futures.h"

#include <memory>

namespace kaliro::core_control {

using embedding::ChannelList;
using embedding::ChannelValue;

namespace {

ChannelError connectionError(const std::string& channel)
{
    return ChannelError(QStringLiteral("channel-error"),
                        QStringLiteral("Unable to establish connection on channel: \"%1\".").arg(QString::fromStdString(channel)));
}

}  // namespace

ChannelCall::ChannelCall(embedding::BinaryMessenger& messenger, const embedding::StandardMessageCodec& codec)
    : m_messenger(messenger), m_codec(codec)
{
}

ChannelValue ChannelCall::decodeReply(const std::string& channel, const embedding::ChannelMessage& reply) const
{
    // Tested before decoding, so an empty reply gives the connection error whatever the codec
    // makes of empty input.
    if (reply.empty())
        throw connectionError(channel);
    ChannelValue decoded;
    try {
        decoded = m_codec.decodeMessage(reply);
    } catch (const std::exception&) {
        throw connectionError(channel);
    }
    const auto* list = decoded.getIf<ChannelList>();
    if (!list)
        throw connectionError(channel);
    // A missing element reads as none: a reply list is never indexed past its end.
    const auto at = [&](size_t i) { return i < list->size() ? (*list)[i] : ChannelValue(); };
    // The length alone marks a failure: ["busy", "try later"] becomes code "busy", message "try
    // later" and null details. A code that is not a text becomes an empty string.
    if (list->size() > 1)
        throw ChannelError(noneOrText(at(0)).value_or(QString()), noneOrText(at(1)), at(2));
    // [true] gives true; [] gives null, which is how a method without a result succeeds.
    return at(0);
}

void ChannelCall::sendAndRead(const std::string& channel, const ChannelValue& request,
                              std::function<void(std::exception_ptr, ChannelValue)> read) const
{
    // A null request goes out as an empty message, not as an encoded null. The callback copies
    // this object, but the copy still refers to the same messenger and codec, so the codec must
    // exist until the reply has been decoded.
    m_messenger.send(channel, request.isNull() ? embedding::ChannelMessage() : m_codec.encodeMessage(request),
                     [call = *this, channel, read = std::move(read)](embedding::ChannelMessage reply) {
                         ChannelValue decoded;
                         try {
                             decoded = call.decodeReply(channel, reply);
                         } catch (...) {
                             return read(std::current_exception(), ChannelValue());
                         }
                         // Outside the try block, so that an exception thrown by `read` itself
                         // does not make it run a second time with an error.
                         read(nullptr, std::move(decoded));
                     });
}

QFuture<ChannelValue> ChannelCall::send(const std::string& channel, const ChannelValue& request) const
{
    Completer<ChannelValue> reply;
    sendAndRead(channel, request, [reply](std::exception_ptr error, ChannelValue result) {
        if (error)
            reply.fail(error);
        else
            reply.succeed(std::move(result));
    });
    return reply.future();
}

QFuture<void> ChannelCall::sendForNothing(const std::string& channel, const ChannelValue& request) const
{
    Completer<void> reply;
    sendAndRead(channel, request, [reply](std::exception_ptr error, const ChannelValue&) {
        if (error)
            reply.fail(error);
        else
            reply.succeed();
    });
    return reply.future();
}

QFuture<bool> ChannelCall::sendForBool(const std::string& channel, const ChannelValue& request) const
{
    Completer<bool> reply;
    sendAndRead(channel, request, [reply](std::exception_ptr error, const ChannelValue& result) {
        // Both [] and [null] arrive here as null. The test comes before as<bool>() so that they
        // get their own error code.
        if (!error && result.isNull())
            error = std::make_exception_ptr(
                ChannelError(QStringLiteral("null-error"), QStringLiteral("Host platform returned null value for non-null return value.")));
        if (error)
            return reply.fail(error);
        // Whatever as<bool>() throws for a value of another type fails the future instead of
        // escaping into the messenger's callback.
        try {
            reply.succeed(result.as<bool>());
        } catch (...) {
            reply.fail(std::current_exception());
        }
    });
    return reply.future();
}

}  // namespace kaliro::core_control
