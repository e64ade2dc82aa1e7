#pragma once

#include "zuel/api.pb.h"

#include <cstddef>
#include <string_view>

namespace kaliro::devcore {

// The most text decoded at once: more than a subscription body may be (the
// application's gRPC messages end at 4 MiB too).
inline constexpr size_t kMaxShareTextBytes = 4 * 1024 * 1024;
// A longer line is no share link; it is reported without being parsed.
inline constexpr size_t kMaxShareLinkBytes = 64 * 1024;

// Share links, one per line, or such lines in Base64 (standard or URL-safe, padding
// optional), into nodes. Every non-empty line that makes no node is listed in
// `failedNodes` (as UTF-8, bytes that are not replaced). Works in one pass over the
// text, without recursion. Throws std::length_error for text over kMaxShareTextBytes.
zuel::api::DecodeResponse decodeShareText(std::string_view text);

}  // namespace kaliro::devcore
