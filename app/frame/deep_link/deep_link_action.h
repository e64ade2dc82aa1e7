#pragma once

#include <QString>
#include <QUrl>

#include <variant>

namespace kaliro::frame {

// A subscription a link asks to add; added only once the user agrees.
struct SubscriptionOffer {
    QString name;
    QString link;
    bool operator==(const SubscriptionOffer&) const = default;
};

// The redirect that ends a browser sign-in.
struct LoginCallback {
    bool operator==(const LoginCallback&) const = default;
};

// A link with no effect; `reason` says why, empty for a host nobody handles.
struct IgnoredLink {
    QString reason;
    bool operator==(const IgnoredLink&) const = default;
};

using DeepLinkAction = std::variant<IgnoredLink, SubscriptionOffer, LoginCallback>;

// What a link of the kaliro scheme asks for; the host decides (the scheme is not
// checked):
//  - "add": the path "/sub://" followed by the subscription link in Base64 (padding may
//    be missing, either alphabet); the name is the query value "remarks".
//  - "install-config": the query values "url" (required) and "name". The parser has
//    percent-decoded them once; a value with no scheme of its own is decoded once more,
//    so a URL encoded twice still arrives plain while a URL keeps its own escapes. A
//    "url" that then fails to decode ends the link; a "name" keeps its once-decoded text.
//  - "login-callback": any path and query.
DeepLinkAction deepLinkAction(const QUrl& link);

// The link as the logs show it: scheme and host only. Queries carry sign-in codes and
// paths carry Base64 subscription links with their tokens.
QString loggableLink(const QUrl& link);

}  // namespace kaliro::frame
