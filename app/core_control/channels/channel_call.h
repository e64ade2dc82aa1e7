#pragma once

#include "app/core_control/channels/channel_error.h"

#include "platform/embedding/binary_messenger.h"
#include "platform/embedding/standard_message_codec.h"

#include <QFuture>

#include <exception>
#include <functional>
#include <string>

namespace kaliro::core_control {

// One call on a host or plugin channel: sends the request (the argument list, or
// null for none) and decodes the reply list. Finishes on the messenger's thread.
//  - no reply, or a reply that is not a list: ChannelError "channel-error",
//    "Unable to establish connection on channel: "<channel>"."
//  - a list of more than one element: ChannelError of [code, message, details]
//  - otherwise: element 0, or null when the list is empty.
class ChannelCall {
public:
    ChannelCall(embedding::BinaryMessenger& messenger, const embedding::StandardMessageCodec& codec);

    QFuture<embedding::ChannelValue> send(const std::string& channel, const embedding::ChannelValue& request) const;
    // For methods without a result.
    QFuture<void> sendForNothing(const std::string& channel, const embedding::ChannelValue& request) const;
    // For methods with a bool result: a null element 0 fails with "null-error".
    QFuture<bool> sendForBool(const std::string& channel, const embedding::ChannelValue& request) const;

    // The result of a decoded reply message, or the error to fail with.
    embedding::ChannelValue decodeReply(const std::string& channel, const embedding::ChannelMessage& reply) const;

private:
    // Sends and hands the decoded reply, or the error, to `read` on the messenger's
    // thread; `read` settles a future made before the send (a continuation attached
    // while the messenger's thread finishes a future can run twice in Qt 6.4).
    void sendAndRead(const std::string& channel, const embedding::ChannelValue& request,
                     std::function<void(std::exception_ptr, embedding::ChannelValue)> read) const;

    embedding::BinaryMessenger& m_messenger;
    const embedding::StandardMessageCodec& m_codec;
};

}  // namespace kaliro::core_control
