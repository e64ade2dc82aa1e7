#include "platform/embedding/queued_binary_messenger.h"

#include <QDebug>
#include <QMetaObject>
#include <QPointer>

#include <exception>

namespace kaliro::embedding {

QueuedBinaryMessenger::QueuedBinaryMessenger(QObject* parent) : QObject(parent) {}

QueuedBinaryMessenger::~QueuedBinaryMessenger() = default;

void QueuedBinaryMessenger::send(const std::string& channel, ChannelMessage message, BinaryReplyCallback onReply)
{
    QMetaObject::invokeMethod(
        this,
        [this, channel, message = std::move(message), onReply = std::move(onReply)]() mutable {
            deliver(channel, std::move(message), std::move(onReply));
        },
        Qt::QueuedConnection);
}

void QueuedBinaryMessenger::setMessageHandler(const std::string& channel, BinaryMessageHandler handler)
{
    if (handler)
        m_handlers[channel] = std::move(handler);
    else
        m_handlers.erase(channel);
}

void QueuedBinaryMessenger::clearHandlers()
{
    m_handlers.clear();
}

bool QueuedBinaryMessenger::hasHandler(const std::string& channel) const
{
    return m_handlers.contains(channel);
}

void QueuedBinaryMessenger::deliver(const std::string& channel, ChannelMessage message, BinaryReplyCallback onReply)
{
    // The reply travels back through the queue as well, so the sender's callback never
    // runs inside the handler and a reply from another thread lands on this one.
    QPointer<QueuedBinaryMessenger> self(this);
    ChannelReply reply([self, onReply = std::move(onReply)](ChannelMessage bytes) mutable {
        if (!onReply || !self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [onReply = std::move(onReply), bytes = std::move(bytes)]() mutable {
                try {
                    onReply(std::move(bytes));
                } catch (const std::exception& e) {
                    qWarning("Reply callback failed: %s", e.what());
                } catch (...) {
                    qWarning("Reply callback failed");
                }
            },
            Qt::QueuedConnection);
    });

    const auto found = m_handlers.find(channel);
    if (found == m_handlers.end()) {
        reply({});
        return;
    }
    // A copy, so that a handler may replace or remove itself while it runs.
    BinaryMessageHandler handler = found->second;
    try {
        handler(std::move(message), reply);
    } catch (const std::exception& e) {
        // Handlers answer their own errors; one that throws anyway leaves the sender
        // with an empty reply rather than none.
        qWarning("Handler of channel %s failed: %s", channel.c_str(), e.what());
    } catch (...) {
        qWarning("Handler of channel %s failed", channel.c_str());
    }
}

}  // namespace kaliro::embedding
