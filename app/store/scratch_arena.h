#pragma once

#include <google/protobuf/arena.h>
#include <google/protobuf/message_lite.h>

#include <memory>
#include <optional>

namespace kaliro::store {

// An arena for messages that are parsed to be looked at once and let go: each message
// lives until the next one is made, and the arena's memory is reused every few
// messages. Nothing is allocated until the first message.
class ScratchArena {
public:
    // An empty message of the type of `prototype`, valid until the next call.
    google::protobuf::MessageLite* make(const google::protobuf::MessageLite& prototype);

private:
    std::unique_ptr<char[]> m_firstBlock;
    std::optional<google::protobuf::Arena> m_arena;
    int m_sinceReset = 0;
};

}  // namespace kaliro::store
