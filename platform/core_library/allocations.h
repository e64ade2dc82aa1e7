#pragma once

#include <cstdint>
#include <string>

namespace kaliro::devcore {

// Every block the library hands out goes through here, so tests can check that the
// application frees each one exactly once and with the right function.
enum class BlockKind { text, bytes };

char* allocateText(const std::string& text);
void* allocateBytes(const std::string& bytes);
// Frees a block of the given kind. An unknown pointer, a second free or a free of
// the other kind is counted as a bad free and the memory is left alone.
void freeBlock(void* block, BlockKind kind);

struct AllocationCounts {
    int64_t allocations = 0;
    int64_t frees = 0;
    int64_t badFrees = 0;
    int64_t live = 0;
};
AllocationCounts allocationCounts();
void resetAllocationCounts();

}  // namespace kaliro::devcore
