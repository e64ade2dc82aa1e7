#pragma once

#include "host/channels/channel_error.h"
#include "platform/embedding/binary_messenger.h"

#include <functional>
#include <string>

namespace zuel {

// Tells the application that the user's session ends.
class MessageAppApi {
public:
    explicit MessageAppApi(kaliro::embedding::BinaryMessenger& messenger, std::string suffix = {});

    // Sends the notice and returns at once; one of the callbacks runs when the reply
    // arrives. A reply of at most one element is success; [code, message, details] is
    // that error; no reply, a reply that is no list, and a list of two elements or with
    // a code or message that is not a string give the connection error.
    void notifyShutdown(std::function<void()> onSuccess, std::function<void(const ChannelError&)> onError);

private:
    kaliro::embedding::BinaryMessenger& m_messenger;
    std::string m_suffix;
};

}  // namespace zuel
