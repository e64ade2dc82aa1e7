#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kaliro::devcore {

// Base64 in the standard or the URL-safe alphabet, padding optional, line breaks and
// spaces ignored; none when the text is anything else.
std::optional<std::string> decodeBase64(std::string_view text);

// %XX escapes replaced; a '%' without two hex digits stays as it is. Throws LinkError
// when the result is not UTF-8: protobuf strings must be.
std::string percentDecoded(std::string_view text);

bool isUtf8(std::string_view text);
// The text with every byte that is not part of a UTF-8 sequence replaced by U+FFFD.
std::string toUtf8(std::string_view text);
// Throws LinkError unless the text is UTF-8.
const std::string& requireUtf8(const std::string& text);

std::string_view trimmed(std::string_view text);
std::string lowerCase(std::string_view text);
// A link's switch: "1" or "true" in any case.
bool isSwitchOn(std::string_view text);

// Decimal digits only, within uint32; none otherwise.
std::optional<uint32_t> decimalNumber(std::string_view text);
// A decimal port 1..65535; throws LinkError otherwise.
uint32_t portNumber(std::string_view text);

}  // namespace kaliro::devcore
