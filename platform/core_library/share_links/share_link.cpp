/*
 * Splits the part of a link after its scheme into the pieces the protocol decoders use.
 * parseShareLink cuts from the back: name, then query, then path, and last the user info, host and
 * port. Each cut comes before any decoding, so escaped separators remain data. The path is
 * dropped.
 */
#include "platform/core_library/share_links/share_link.h"

#include "platform/core_library/share_links/link_error.h"
#include "platform/core_library/share_links/link_text.h"

namespace kaliro::devcore {

namespace {

LinkParams parseQuery(std::string_view query)
{
    LinkParams params;
    while (!query.empty()) {
        const size_t end = query.find('&');
        const std::string_view pair = query.substr(0, end);
        // Moves on before the pair is examined, so skipping an empty pair cannot stall the loop.
        query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
        if (pair.empty())
            continue;
        const size_t equals = pair.find('=');
        // Key and value are decoded after the split: "path=%2Fws%3Fed%3D1" gives path the value
        // "/ws?ed=1".
        const std::string key = percentDecoded(pair.substr(0, equals));
        // A key given twice keeps its last value; a key without '=' gets an empty one.
        params[key] = equals == std::string_view::npos ? std::string() : percentDecoded(pair.substr(equals + 1));
    }
    return params;
}

}  // namespace

ShareLink parseShareLink(std::string_view rest)
{
    ShareLink link;
    // The name goes first, since it may hold '?', '/' or '@'; the query goes next, since its
    // values may hold the last two.
    if (const size_t hash = rest.find('#'); hash != std::string_view::npos) {
        link.name = percentDecoded(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    if (const size_t question = rest.find('?'); question != std::string_view::npos) {
        link.params = parseQuery(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    std::string_view authority = rest.substr(0, rest.find('/'));
    // The last '@': a password written without escapes may hold one.
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
        // Checked but not decoded, because some protocols must split it at a colon first.
        link.userInfo = requireUtf8(std::string(authority.substr(0, at)));
        authority = authority.substr(at + 1);
    }
    std::string_view host = authority;
    if (authority.starts_with('[')) {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos)
            throw LinkError("the IPv6 address has no closing bracket");
        // "[2001:db8::1]:443" gives the host 2001:db8::1 and the port 443; the colons inside the
        // brackets are never taken for the port's.
        host = authority.substr(1, close - 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty() && !after.starts_with(':'))
            throw LinkError("the address is followed by something other than a port");
        link.port = after.empty() ? std::string() : std::string(after.substr(1));
    } else if (const size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        link.port = authority.substr(colon + 1);
    }
    link.host = percentDecoded(host);
    // Tested after decoding, which covers a missing host as well as empty brackets.
    if (link.host.empty())
        throw LinkError("the link has no server address");
    // Only the encoding is checked; the port may be empty or not a number, which is for the
    // decoder to judge.
    requireUtf8(link.port);
    return link;
}

std::string param(const LinkParams& params, const std::string& key)
{
    // Uses find because operator[] would insert the key, which a const map does not allow. Callers
    // cannot tell an absent key from an empty value.
    const auto it = params.find(key);
    return it == params.end() ? std::string() : it->second;
}

}  // namespace kaliro::devcore
