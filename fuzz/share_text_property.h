#pragma once

#include <cstddef>
#include <cstdint>

namespace kaliro::fuzz {

// Decodes outside bytes as share text (a pasted text or a subscription body). The
// reply must serialize to a message that parses back the same (all its text UTF-8),
// every node must have an address, one port 1..65535 and settings that unpack, and
// there are never more nodes and failed lines than input bytes. Aborts on a broken
// property.
void checkShareTextInput(const std::uint8_t* data, std::size_t size);

}  // namespace kaliro::fuzz
