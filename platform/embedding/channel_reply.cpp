/*
 * Implements the reply that answers once: all copies share one state, whose atomic flag decides
 * which call delivers.
 */
#include "platform/embedding/binary_messenger.h"

#include <atomic>

namespace kaliro::embedding {

struct ChannelReply::State {
    explicit State(BinaryReplyCallback deliver) : deliver(std::move(deliver)) {}
    ~State()
    {
        // Runs when the last copy goes. A reply already given has set the flag, so the empty one
        // is sent only if none was.
        if (!answered.exchange(true) && deliver)
            deliver({});
    }

    BinaryReplyCallback deliver;
    std::atomic<bool> answered{false};
};

ChannelReply::ChannelReply(BinaryReplyCallback deliver) : m_state(std::make_shared<State>(std::move(deliver))) {}

void ChannelReply::operator()(ChannelMessage reply) const
{
    // The exchange tests and sets in one step, so of two calls racing on different threads only
    // one gets past it.
    if (m_state->answered.exchange(true))
        return;
    if (m_state->deliver)
        m_state->deliver(std::move(reply));
}

bool ChannelReply::replied() const
{
    return m_state->answered.load();
}

}  // namespace kaliro::embedding
