#pragma once

#include <QByteArrayView>

#include <google/protobuf/arena.h>

#include <memory>

namespace kaliro::store {

// The arena that the messages of one read are parsed into, created at the first.
// Each message parsed here keeps the whole arena alive, so the configurations of ten
// thousand nodes cost a few hundred block allocations instead of ten small ones each,
// and so does their release, often on another thread than the read's.
class MessageArena {
public:
    // The message that `bytes` hold; none when they are not a valid M.
    template <typename M>
    std::shared_ptr<M> parse(QByteArrayView bytes)
    {
        if (!m_arena)
            m_arena = std::make_shared<google::protobuf::Arena>();
        M* message = google::protobuf::Arena::CreateMessage<M>(m_arena.get());
        if (!message->ParseFromArray(bytes.data(), int(bytes.size())))
            return nullptr;
        return std::shared_ptr<M>(m_arena, message);
    }

private:
    std::shared_ptr<google::protobuf::Arena> m_arena;
};

}  // namespace kaliro::store
