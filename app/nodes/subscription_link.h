#pragma once

#include <QString>

#include <optional>

namespace kaliro::nodes {

// A subscription link is one http or https URL with a host and no white space, once
// trimmed. Deep links and pasted text reach the store through this check.
bool isSubscriptionLink(const QString& text);

// "Invalid subscription link", in the active language.
QString invalidSubscriptionLinkText();

// The form's check of a link: "Empty" for an empty text, "Invalid subscription link"
// for one that is not a subscription link, none when it is one.
std::optional<QString> subscriptionLinkError(const QString& text);

// What a log may say of a link: its scheme and host ("https://example.com"), since
// the path and query of a subscription link usually carry the user's token.
QString redactedLink(const QString& link);

// `text` with every http or https URL in it cut down to its scheme and host: core
// error texts quote the link that failed.
QString redactLinks(const QString& text);

}  // namespace kaliro::nodes
