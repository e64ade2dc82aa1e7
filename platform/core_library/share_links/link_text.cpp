/*
 * Text helpers the link decoders share: Base64 and percent decoding, UTF-8 checks, and strict
 * readers for switches, numbers and ports. sequenceLength is the single judge of UTF-8; isUtf8 and
 * toUtf8 both walk the text with it, and requireUtf8 and percentDecoded rest on isUtf8. Malformed
 * input is reported in two ways: an empty optional where the caller words the error, or a
 * LinkError thrown here.
 */
#include "platform/core_library/share_links/link_text.h"

#include "platform/core_library/share_links/link_error.h"
#include "platform/text/percent_escape.h"

#include <openssl/evp.h>

#include <algorithm>
#include <charconv>
#include <climits>

namespace kaliro::devcore {

namespace {

bool isBase64Letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '-'
           || c == '_';
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The length of the UTF-8 sequence at `at`, or 0 when none starts there (overlong
// forms, surrogates and code points above U+10FFFF included).
size_t sequenceLength(std::string_view text, size_t at)
{
    // The cast keeps bytes from 0x80 up positive where char is signed. `at` must lie inside the
    // text, which the loops of both callers ensure.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    // The narrowed ranges do the exact checks: ED A0 80 would be the surrogate U+D800, and its A0
    // is above the 9F allowed after ED. Leads C0 and C1 could only start overlong forms and match
    // no branch.
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // The length test comes first, so a sequence cut off by the end of the text is rejected before
    // its second byte is read.
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    }
    return length;
}

}  // namespace

std::optional<std::string> decodeBase64(std::string_view text)
{
    std::string letters;
    letters.reserve(text.size() + 3);
    size_t padding = 0;
    for (char c : text) {
        if (isSpace(c))
            continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        if (padding > 0 || !isBase64Letter(c))
            return std::nullopt;  // letters after padding, or not Base64 at all
        // Both alphabets are brought to the standard one, the only one EVP_DecodeBlock knows.
        letters.push_back(c == '-' ? '+' : c == '_' ? '/' : c);
    }
    // One letter left over carries 6 bits, too few for a byte. The upper limit keeps the padded
    // length within the int that EVP_DecodeBlock takes.
    if (letters.empty() || letters.size() % 4 == 1 || padding > 2 || letters.size() > INT_MAX / 2)
        return std::nullopt;
    // Padding is rebuilt from the letter count: "YWI" has 3 letters, so missing is 1, "YWI="
    // decodes to 3 bytes, and cutting 1 leaves "ab".
    const size_t missing = (4 - letters.size() % 4) % 4;
    letters.append(missing, '=');
    std::string decoded(letters.size() / 4 * 3, '\0');
    const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(decoded.data()),
                                       reinterpret_cast<const unsigned char*>(letters.data()), static_cast<int>(letters.size()));
    if (length < 0)
        return std::nullopt;
    // EVP_DecodeBlock counts the padding as decoded zero bytes.
    decoded.resize(static_cast<size_t>(length) - missing);
    return decoded;
}

std::string percentDecoded(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // The escape is three characters long: 2 are skipped here and 1 by the loop. A '+' is not
        // turned into a space.
        if (const std::optional<char> byte = percentEscapeAt(text, i)) {
            decoded.push_back(*byte);
            i += 2;
        } else {
            decoded.push_back(text[i]);
        }
    }
    // Checked on the whole result, since one character may span several escapes, as %C3%A9 does.
    requireUtf8(decoded);
    return decoded;
}

bool isUtf8(std::string_view text)
{
    for (size_t at = 0; at < text.size();) {
        const size_t length = sequenceLength(text, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string toUtf8(std::string_view text)
{
    std::string valid;
    valid.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const size_t length = sequenceLength(text, at);
        // Moves on by a single byte, so a valid sequence right after a bad byte is still found.
        if (length == 0) {
            valid += "\xEF\xBF\xBD";
            ++at;
        } else {
            valid.append(text.substr(at, length));
            at += length;
        }
    }
    return valid;
}

// Hands back its own argument so that calls can be chained; with a temporary, the result must be
// used or copied within the same expression.
const std::string& requireUtf8(const std::string& text)
{
    if (!isUtf8(text))
        throw LinkError("the link holds text that is not UTF-8");
    return text;
}

// The result is a view into the caller's text and must not outlive it.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string lowerCase(std::string_view text)
{
    std::string lower(text);
    // Changes ASCII letters only, which leaves multi-byte UTF-8 characters intact whatever the
    // locale.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return lower;
}

bool isSwitchOn(std::string_view text)
{
    const std::string lower = lowerCase(text);
    return lower == "1" || lower == "true";
}

std::optional<uint32_t> decimalNumber(std::string_view text)
{
    uint32_t number = 0;
    // from_chars skips no spaces and takes no sign for an unsigned type, and reports overflow as
    // an error. Comparing `end` rejects trailing text such as "80a".
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

uint32_t portNumber(std::string_view text)
{
    const std::optional<uint32_t> port = decimalNumber(text);
    // Zero is refused separately because decimalNumber accepts it; an empty port fails as well, so
    // callers with a default must test for that first.
    if (!port || *port == 0 || *port > 65535)
        throw LinkError("the port is not a number from 1 to 65535");
    return *port;
}

}  // namespace kaliro::devcore
