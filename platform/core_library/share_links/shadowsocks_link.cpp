/*
 * Turns both forms of a Shadowsocks link into a node. An '@' before the name decides the form:
 * without one, the whole account and address are Base64; with one, only the user info may be.
 * Either way the address goes through parseShareLink and the account through splitAccount, and the
 * two meet in nodeConfig. The transport is then set to plain TCP without security, whatever
 * parameters the link has.
 */
#include "platform/core_library/share_links/link_error.h"
#include "platform/core_library/share_links/link_text.h"
#include "platform/core_library/share_links/link_transport.h"
#include "platform/core_library/share_links/node_config.h"
#include "platform/core_library/share_links/protocol_links.h"

#include "zuel/proxy.pb.h"

namespace kaliro::devcore {

namespace {

// Several spellings map to one cipher; an unknown name throws, so a node is never built with a
// guessed cipher.
zuel::proxy::CipherType cipherNamed(const std::string& method)
{
    const std::string name = lowerCase(method);
    if (name == "aes-128-gcm")
        return zuel::proxy::AES_128_GCM;
    if (name == "aes-256-gcm")
        return zuel::proxy::AES_256_GCM;
    if (name == "chacha20-ietf-poly1305" || name == "chacha20-poly1305")
        return zuel::proxy::CHACHA20_POLY1305;
    if (name == "none" || name == "plain")
        return zuel::proxy::NONE;
    throw LinkError("the cipher \"" + toUtf8(name.substr(0, 32)) + "\" is not supported");
}

// method:password, already decoded.
zuel::proxy::ShadowsocksClientConfig settingsOf(const std::string& method, const std::string& password)
{
    zuel::proxy::ShadowsocksClientConfig shadowsocks;
    shadowsocks.set_ciphertype(cipherNamed(method));
    shadowsocks.set_password(password);
    return shadowsocks;
}

std::pair<std::string, std::string> splitAccount(const std::string& account)
{
    // Splits at the first colon, so a password may hold more: "aes-256-gcm:a:b" gives the password
    // "a:b".
    const size_t colon = account.find(':');
    if (colon == std::string::npos)
        throw LinkError("the link has no method:password");
    return {account.substr(0, colon), account.substr(colon + 1)};
}

}  // namespace

zuel::OutboundHandlerConfig decodeShadowsocksLink(std::string_view rest)
{
    const size_t hash = rest.find('#');
    const std::string_view beforeName = rest.substr(0, hash);
    // The name keeps its '#', because the old form appends it to the decoded address for
    // parseShareLink to split again. Without a '#', substr(npos) would throw, hence the test.
    const std::string_view name = hash == std::string_view::npos ? std::string_view() : rest.substr(hash);
    ShareLink link;
    std::pair<std::string, std::string> account;
    // Only the part before '#' is searched, as a name may hold an '@' of its own.
    if (beforeName.find('@') == std::string_view::npos) {
        // The old form: method:password@host:port in Base64, the name after it. The
        // decoded text is not percent-encoded, so its password is taken as it stands.
        // Base64 may hold '/', so only a query and one '/' before it are cut off.
        std::string_view encoded = beforeName.substr(0, beforeName.find('?'));
        if (encoded.ends_with('/'))
            encoded.remove_suffix(1);
        const std::optional<std::string> plain = decodeBase64(encoded);
        if (!plain)
            throw LinkError("the link is neither method:password@host:port nor its Base64");
        // The last '@' is the separator, since the unescaped password may contain one.
        const size_t at = requireUtf8(*plain).rfind('@');
        if (at == std::string::npos)
            throw LinkError("the decoded link has no server address");
        // For a decoded "aes-128-gcm:p@ss@host:8388" and the name "#Home", this parses
        // "host:8388#Home", and the account is "aes-128-gcm:p@ss".
        link = parseShareLink(plain->substr(at + 1) + std::string(name));
        account = splitAccount(plain->substr(0, at));
    } else {
        link = parseShareLink(rest);
        if (!param(link.params, "plugin").empty())
            throw LinkError("Shadowsocks plugins are not supported");
        // method:password percent-encoded, or its Base64 (URL-safe or not, padded or not).
        if (link.userInfo.find(':') != std::string::npos) {
            // Split before decoding, so that an escaped colon (%3A) counts as part of the method
            // or password and not as the separator.
            const auto [method, password] = splitAccount(link.userInfo);
            account = {percentDecoded(method), percentDecoded(password)};
        } else {
            // The Base64 may itself be percent-encoded, its padding written as %3D for instance.
            const std::optional<std::string> decoded = decodeBase64(percentDecoded(link.userInfo));
            if (!decoded)
                throw LinkError("the user info is neither method:password nor its Base64");
            // Decoded bytes can be anything, so they are checked before they reach a protobuf
            // string.
            account = splitAccount(requireUtf8(*decoded));
        }
    }
    // There is no default port: a link without one fails in portNumber.
    zuel::OutboundHandlerConfig config =
        nodeConfig(link.name, link.host, portNumber(link.port), settingsOf(account.first, account.second));
    *config.mutable_transport() = linkTransport({}, "none");
    return config;
}

}  // namespace kaliro::devcore
