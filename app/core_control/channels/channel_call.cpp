#include "app/core_control/channels/channel_call.h"

#include "app/core_control/channels/channel_text.h"

#include <QPromise>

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
    if (list->size() > 1)
        throw ChannelError(noneOrText(at(0)).value_or(QString()), noneOrText(at(1)), at(2));
    return at(0);
}

QFuture<ChannelValue> ChannelCall::send(const std::string& channel, const ChannelValue& request) const
{
    auto promise = std::make_shared<QPromise<ChannelValue>>();
    QFuture<ChannelValue> future = promise->future();
    promise->start();
    m_messenger.send(channel, request.isNull() ? embedding::ChannelMessage() : m_codec.encodeMessage(request),
                     [call = *this, channel, promise](embedding::ChannelMessage reply) {
                         try {
                             promise->addResult(call.decodeReply(channel, reply));
                         } catch (...) {
                             promise->setException(std::current_exception());
                         }
                         promise->finish();
                     });
    return future;
}

QFuture<void> ChannelCall::sendForNothing(const std::string& channel, const ChannelValue& request) const
{
    return send(channel, request).then([](const ChannelValue&) {});
}

QFuture<bool> ChannelCall::sendForBool(const std::string& channel, const ChannelValue& request) const
{
    return send(channel, request).then([](const ChannelValue& result) {
        if (result.isNull())
            throw ChannelError(QStringLiteral("null-error"),
                               QStringLiteral("Host platform returned null value for non-null return value."));
        return result.as<bool>();
    });
}

}  // namespace kaliro::core_control
