/*
 * Turns a link into the action it asks for, as a value that the caller carries out; nothing is
 * added or signed in here. deepLinkAction drops an invalid link, then picks by host, and the two
 * subscription forms have a helper each that returns either an offer or an IgnoredLink with its
 * reason. The scheme of the offered subscription link is not checked at this stage. The functions
 * share no state.
 */
#include "app/frame/deep_link/deep_link_action.h"

#include "app/frame/deep_link/link_decoding.h"

#include <QUrlQuery>

#include <optional>

namespace kaliro::frame {

namespace {

const QString kSubscriptionPathPrefix = QStringLiteral("/sub://");

// The once-decoded value, decoded once more unless it already begins with a scheme.
std::optional<QString> decodedAgain(const QString& value)
{
    return hasUriScheme(value) ? std::optional<QString>(value) : percentDecodeStrict(value);
}

DeepLinkAction addLink(const QUrl& link)
{
    // Decoding comes before the prefix test, so Base64 characters that were percent-encoded, such
    // as %2B for "+", are plain again when the payload is cut out.
    const QString path = link.path(QUrl::FullyDecoded);
    if (!path.startsWith(kSubscriptionPathPrefix))
        return IgnoredLink{QStringLiteral("the path does not begin with /sub://")};
    const std::optional<QString> subscription = decodeBase64UrlPadded(path.mid(kSubscriptionPathPrefix.size()));
    if (!subscription)
        return IgnoredLink{QStringLiteral("the subscription link is not Base64 of UTF-8 text")};
    // Without "remarks" the name is empty and the offer still stands.
    const QUrlQuery query(link);
    return SubscriptionOffer{query.queryItemValue(QStringLiteral("remarks"), QUrl::FullyDecoded), *subscription};
}

DeepLinkAction installConfigLink(const QUrl& link)
{
    const QUrlQuery query(link);
    if (!query.hasQueryItem(QStringLiteral("url")))
        return IgnoredLink{QStringLiteral("no url")};
    const std::optional<QString> url = decodedAgain(query.queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded));
    if (!url)
        return IgnoredLink{QStringLiteral("the url is not validly percent-encoded")};
    const QString name = query.queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded);
    // "100%25" arrives here as "100%", which does not decode again, so "100%" stays the name.
    return SubscriptionOffer{decodedAgain(name).value_or(name), *url};
}

}  // namespace

DeepLinkAction deepLinkAction(const QUrl& link)
{
    if (!link.isValid())
        return IgnoredLink{QStringLiteral("not a valid link")};
    const QString host = link.host();
    if (host == QStringLiteral("add"))
        return addLink(link);
    if (host == QStringLiteral("install-config"))
        return installConfigLink(link);
    if (host == QStringLiteral("login-callback"))
        return LoginCallback{};
    return IgnoredLink{};
}

QString loggableLink(const QUrl& link)
{
    return link.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePort | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
        .toString();
}

}  // namespace kaliro::frame
