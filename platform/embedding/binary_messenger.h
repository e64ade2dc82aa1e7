#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kaliro::embedding {

// The bytes of one encoded message. An empty reply means nobody answered.
using ChannelMessage = std::vector<std::uint8_t>;

// Receives the reply to a sent message.
using BinaryReplyCallback = std::function<void(ChannelMessage reply)>;

// The way back to the sender of one message. Copies share one answer: the first call
// sends the reply, later calls are ignored. It may be kept and called after the handler
// has returned; when the last copy goes away unanswered, the sender gets an empty
// reply, so that no caller waits forever.
class ChannelReply {
public:
    explicit ChannelReply(BinaryReplyCallback deliver);

    void operator()(ChannelMessage reply) const;
    bool replied() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

using BinaryMessageHandler = std::function<void(ChannelMessage message, ChannelReply reply)>;

// Named message channels between the application, the host program and the plugins.
// One handler per channel name. Delivery is always queued on the messenger's (UI)
// thread: a handler never runs inside send(), and a reply never runs inside the
// handler that gave it.
class BinaryMessenger {
public:
    virtual ~BinaryMessenger() = default;

    // Sends a message; `onReply` (optional) later receives the reply, or an empty
    // reply when no handler is installed on the channel when the message arrives.
    virtual void send(const std::string& channel, ChannelMessage message, BinaryReplyCallback onReply = {}) = 0;
    // Installs the handler of a channel, replacing any earlier one; an empty handler
    // removes it.
    virtual void setMessageHandler(const std::string& channel, BinaryMessageHandler handler) = 0;
};

}  // namespace kaliro::embedding
