#pragma once

#include <cstddef>
#include <cstdint>

namespace kaliro::fuzz {

// Decodes outside bytes; when they form a message, its value must encode to bytes that
// decode to the same encoding again. Aborts on a broken property; malformed input is
// only rejected.
void checkDecoderInput(const std::uint8_t* data, std::size_t size);

}  // namespace kaliro::fuzz
