/*
 * Converts between raw byte strings and spaced hex text, so tests can state wire bytes readably;
 * what toHex writes, fromHex reads back.
 */
#include "wire_bytes.h"

#include <stdexcept>

namespace kaliro::core_messages::testing {

std::string fromHex(std::string_view hex)
{
    std::string bytes;
    std::string digits;
    for (const char c : hex) {
        if (c == ' ')
            continue;
        digits += c;
        if (digits.size() == 2) {
            bytes += static_cast<char>(std::stoi(digits, nullptr, 16));
            digits.clear();
        }
    }
    // A digit left over means the last byte is incomplete, as in "08 9".
    if (!digits.empty())
        throw std::invalid_argument("odd number of hex digits");
    return bytes;
}

std::string toHex(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    // Unsigned, so that c >> 4 stays a valid index for bytes from 0x80 up: 0xb8 gives b and 8.
    for (const unsigned char c : bytes) {
        if (!hex.empty())
            hex += ' ';
        hex += kDigits[c >> 4];
        hex += kDigits[c & 0xf];
    }
    return hex;
}

} // namespace kaliro::core_messages::testing
