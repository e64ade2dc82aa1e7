#pragma once

#include "platform/embedding/binary_messenger.h"

#include <QObject>

#include <string>
#include <unordered_map>

namespace kaliro::embedding {

// The engine's messenger. Lives on the UI thread; messages and replies are delivered
// through that thread's event queue, one at a time. send() and replies may come from
// any thread while the messenger exists; setMessageHandler belongs to the UI thread.
// Messages and replies still queued when the messenger is destroyed are dropped.
class QueuedBinaryMessenger final : public QObject, public BinaryMessenger {
    Q_OBJECT
public:
    explicit QueuedBinaryMessenger(QObject* parent = nullptr);
    ~QueuedBinaryMessenger() override;

    void send(const std::string& channel, ChannelMessage message, BinaryReplyCallback onReply = {}) override;
    void setMessageHandler(const std::string& channel, BinaryMessageHandler handler) override;

    // Removes every handler (the engine shuts down).
    void clearHandlers();
    bool hasHandler(const std::string& channel) const;

private:
    void deliver(const std::string& channel, ChannelMessage message, BinaryReplyCallback onReply);

    std::unordered_map<std::string, BinaryMessageHandler> m_handlers;
};

}  // namespace kaliro::embedding
