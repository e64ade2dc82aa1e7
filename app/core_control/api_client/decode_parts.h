#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kaliro::core_control {

// The most text one decode call carries: well under what the core decodes at once
// (4 MiB), so that a part and the nodes it comes back as stay small messages.
inline constexpr std::size_t kDecodePartBytes = 1024 * 1024;

// A paste of share links cut at line ends into parts of at most `maxPartBytes`
// (a longer line is a part of its own), which the core decodes one by one into the
// nodes and failed lines the whole paste gives, in order. Text that is not plain
// links (a Base64 block, whose lines only make sense together) and text within the
// bound stay one part.
std::vector<std::string_view> decodeParts(std::string_view text, std::size_t maxPartBytes = kDecodePartBytes);

}  // namespace kaliro::core_control
