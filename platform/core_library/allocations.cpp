/*
 * Hands out malloc blocks and records each in one mutex-protected ledger by address and kind. A
 * free is checked against that ledger before memory is released, and the counters tell tests how
 * the blocks were treated.
 */
#include "platform/core_library/allocations.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace kaliro::devcore {
namespace {

struct Ledger {
    std::mutex mutex;
    std::unordered_map<void*, BlockKind> live;
    AllocationCounts counts;
};

Ledger& ledger()
{
    static Ledger* instance = new Ledger;  // outlives every static destructor
    return *instance;
}

void* record(void* block, BlockKind kind)
{
    Ledger& l = ledger();
    std::lock_guard lock(l.mutex);
    l.live.emplace(block, kind);
    ++l.counts.allocations;
    return block;
}

}  // namespace

char* allocateText(const std::string& text)
{
    // One byte more for the terminator, which c_str() supplies to the copy.
    auto* block = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(block, text.c_str(), text.size() + 1);
    return static_cast<char*>(record(block, BlockKind::text));
}

void* allocateBytes(const std::string& bytes)
{
    // Never a zero-sized request, so that every block has its own address.
    void* block = std::malloc(bytes.empty() ? 1 : bytes.size());
    if (!bytes.empty())
        std::memcpy(block, bytes.data(), bytes.size());
    return record(block, BlockKind::bytes);
}

void freeBlock(void* block, BlockKind kind)
{
    Ledger& l = ledger();
    std::lock_guard lock(l.mutex);
    auto it = l.live.find(block);
    // A block freed before has no entry any more, so a second free ends here, as does a null
    // pointer.
    if (block == nullptr || it == l.live.end() || it->second != kind) {
        ++l.counts.badFrees;
        return;
    }
    // The entry goes before the memory: a freed address can be handed out again, and emplace would
    // not replace an entry left behind.
    l.live.erase(it);
    ++l.counts.frees;
    std::free(block);
}

AllocationCounts allocationCounts()
{
    Ledger& l = ledger();
    std::lock_guard lock(l.mutex);
    AllocationCounts counts = l.counts;
    // The live figure is taken from the map at the time of the call.
    counts.live = static_cast<int64_t>(l.live.size());
    return counts;
}

void resetAllocationCounts()
{
    Ledger& l = ledger();
    std::lock_guard lock(l.mutex);
    const auto live = l.counts.live;
    // Blocks still out stay in the map: with two out, the next counts show 0 allocations and 2
    // live.
    l.counts = {};
    l.counts.live = live;
}

}  // namespace kaliro::devcore
