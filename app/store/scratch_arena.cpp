#include "app/store/scratch_arena.h"

namespace kaliro::store {
namespace {

// The arena's first block, and the messages made between two resets: a node's
// configuration takes about 1 KB of it.
constexpr std::size_t kFirstBlockSize = 64 * 1024;
constexpr int kMessagesPerReset = 32;

}  // namespace

google::protobuf::MessageLite* ScratchArena::make(const google::protobuf::MessageLite& prototype)
{
    if (!m_arena) {
        m_firstBlock = std::make_unique_for_overwrite<char[]>(kFirstBlockSize);
        google::protobuf::ArenaOptions options;
        options.initial_block = m_firstBlock.get();
        options.initial_block_size = kFirstBlockSize;
        m_arena.emplace(options);
    } else if (++m_sinceReset == kMessagesPerReset) {
        m_arena->Reset();
        m_sinceReset = 0;
    }
    return prototype.New(&*m_arena);
}

}  // namespace kaliro::store
