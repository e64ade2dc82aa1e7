#pragma once

#include "platform/embedding/binary_messenger.h"
#include "platform/embedding/standard_message_codec.h"

#include <QString>

#include <functional>

namespace kaliro::frame {

// The application's end of the deep-link facility: takes every link the host's plugin
// hands over (the first start's own one included) and tells the plugin it listens, so
// that the links it kept until now arrive. Without the plugin (a failed call) no link
// comes; that is logged at debug level.
class DeepLinkListener {
public:
    DeepLinkListener(embedding::BinaryMessenger& messenger, std::function<void(const QString& link)> onLink);
    ~DeepLinkListener();
    DeepLinkListener(const DeepLinkListener&) = delete;
    DeepLinkListener& operator=(const DeepLinkListener&) = delete;

private:
    embedding::ChannelMessage answer(const embedding::ChannelMessage& message) const;

    embedding::BinaryMessenger& m_messenger;
    embedding::StandardMessageCodec m_codec;
    std::function<void(const QString&)> m_onLink;
};

}  // namespace kaliro::frame
