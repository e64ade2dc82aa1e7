/*
 * Builds the PowerShell command line in layers: powerShellLiteral quotes each value,
 * startInstallerScript places the literals in a script, and powerShellArguments encodes the whole
 * script. A value must pass through powerShellLiteral before it enters a script, since the
 * encoding guards only the outer command line.
 */
#include "app/frame/updates/powershell_command.h"

#include <string>

namespace kaliro::frame {
namespace {

std::u16string base64(const std::string& bytes)
{
    static constexpr char16_t kAlphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::u16string out;
    std::size_t i = 0;
    // Writing i + 2 on the left avoids size() - 2, which would wrap around for inputs shorter than
    // 2 bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // Without the unsigned casts a byte from 0x80 up could be negative and overwrite its
        // neighbours' bits.
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8)
            | static_cast<unsigned char>(bytes[i + 2]);
        out += {kAlphabet[(v >> 18) & 63], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], kAlphabet[v & 63]};
    }
    // The letter a in UTF-16LE is 61 00: two bytes are left over, giving YQA=. One left over gives
    // two characters and two equals signs.
    if (const std::size_t rest = bytes.size() - i; rest > 0) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2)
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += {kAlphabet[(v >> 18) & 63], kAlphabet[(v >> 12) & 63], rest == 2 ? kAlphabet[(v >> 6) & 63] : u'=', u'='};
    }
    return out;
}

bool isSingleQuote(char16_t c)
{
    return c == u'\'' || (c >= u'\u2018' && c <= u'\u201B');
}

}  // namespace

std::u16string powerShellLiteral(std::u16string_view text)
{
    std::u16string quoted = u"'";
    for (const char16_t c : text) {
        if (isSingleQuote(c))
            quoted += c;
        quoted += c;
    }
    return quoted + u"'";
}

std::u16string startInstallerScript(std::u16string_view directory, std::u16string_view fileName)
{
    std::u16string relative = u".\\";
    relative += fileName;
    return u"$ErrorActionPreference = 'Stop'; Set-Location -LiteralPath " + powerShellLiteral(directory)
        + u"; Start-Process -FilePath " + powerShellLiteral(relative);
}

std::u16string powerShellArguments(std::u16string_view script)
{
    std::string utf16le;
    for (const char16_t c : script) {
        utf16le += static_cast<char>(c & 0xFF);
        utf16le += static_cast<char>(c >> 8);
    }
    return u"-NoProfile -NonInteractive -WindowStyle Hidden -EncodedCommand " + base64(utf16le);
}

}  // namespace kaliro::frame
