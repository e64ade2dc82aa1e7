#pragma once

#include <string>
#include <string_view>

namespace kaliro::core_messages::testing {

// "08 96 01" -> the three bytes; spaces are ignored.
std::string fromHex(std::string_view hex);
std::string toHex(std::string_view bytes);

} // namespace kaliro::core_messages::testing
