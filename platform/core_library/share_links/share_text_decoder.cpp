/*
 * Splits a text into lines and turns each share link into a node, choosing the decoder by the
 * link's scheme. decodeShareText first tries the whole text as Base64, then hands each trimmed
 * line to decodeLine, which looks its prefix up in kSchemes. A LinkError costs just the line it
 * came from, which is listed as failed; an exception of another type ends the call and the
 * response is lost.
 */
#include "platform/core_library/share_links/share_text_decoder.h"

#include "platform/core_library/share_links/link_error.h"
#include "platform/core_library/share_links/link_text.h"
#include "platform/core_library/share_links/protocol_links.h"

#include <stdexcept>

#include <algorithm>

namespace kaliro::devcore {

namespace {

using LinkDecoder = zuel::OutboundHandlerConfig (*)(std::string_view);

struct Scheme {
    std::string_view prefix;
    LinkDecoder decode;
};

// Prefixes are compared with a lower-cased copy of the line, so an entry with a capital letter
// would never match.
constexpr Scheme kSchemes[] = {
    {"vless://", decodeVlessLink},         {"vmess://", decodeVmessLink},   {"trojan://", decodeTrojanLink},
    {"ss://", decodeShadowsocksLink},      {"socks://", decodeSocksLink},   {"socks5://", decodeSocksLink},
    {"hysteria2://", decodeHysteria2Link}, {"hy2://", decodeHysteria2Link},
};

// The node of one line; throws LinkError when it makes none.
zuel::OutboundHandlerConfig decodeLine(std::string_view line)
{
    if (line.size() > kMaxShareLinkBytes)
        throw LinkError("the line is too long for a share link");
    if (!isUtf8(line))
        throw LinkError("the line is not UTF-8 text");
    const std::string lower = lowerCase(line.substr(0, 16));
    for (const Scheme& scheme : kSchemes) {
        if (std::string_view(lower).starts_with(scheme.prefix))
            return scheme.decode(line.substr(scheme.prefix.size()));
    }
    throw LinkError("the line is no share link of a known protocol");
}

}  // namespace

zuel::api::DecodeResponse decodeShareText(std::string_view text)
{
    if (text.size() > kMaxShareTextBytes)
        throw std::length_error("the text to decode is larger than 4 MiB");
    // Decoded once only: Base64 inside the decoded text is a line like any other.
    const std::optional<std::string> decoded = decodeBase64(text);
    // This is a view into `decoded` or `text`, so `decoded` has to live until the loop ends.
    const std::string_view lines = decoded && isUtf8(*decoded) ? std::string_view(*decoded) : text;

    zuel::api::DecodeResponse response;
    // For "a\n" the passes start at 0 and 2; the second finds an empty line and sets `start` to 3,
    // which ends the loop.
    for (size_t start = 0; start <= lines.size();) {
        const size_t end = std::min(lines.find('\n', start), lines.size());
        const std::string_view line = trimmed(lines.substr(start, end - start));
        start = end + 1;
        if (line.empty())
            continue;
        try {
            zuel::OutboundHandlerConfig node = decodeLine(line);
            *response.add_handlers() = std::move(node);
        } catch (const LinkError&) {
            response.add_failednodes(toUtf8(line));
        }
    }
    return response;
}

}  // namespace kaliro::devcore
