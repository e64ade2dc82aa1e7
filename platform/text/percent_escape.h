#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace kaliro {

// The byte the escape "%XX" at `at` (an index into `text`) stands for, hex digits in
// either case; none when there is no '%' there or two hex digits do not follow it.
constexpr std::optional<char> percentEscapeAt(std::string_view text, std::size_t at)
{
    const auto hexValue = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    if (text[at] != '%' || at + 2 >= text.size())
        return std::nullopt;
    const int high = hexValue(text[at + 1]);
    const int low = hexValue(text[at + 2]);
    if (high < 0 || low < 0)
        return std::nullopt;
    return static_cast<char>(high * 16 + low);
}

}  // namespace kaliro
