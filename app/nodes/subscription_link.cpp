/*
 * Decides whether a text is a subscription link and shortens links for logs. The form's check and
 * the plain yes-or-no check share one rule, so the form cannot accept a link that the controller
 * then refuses. Redaction has two levels: one function cuts down a single link, the other finds
 * the links inside running text and passes each one through it.
 */
#include "app/nodes/subscription_link.h"

#include "app/base/localization.h"

#include <QRegularExpression>
#include <QUrl>

namespace kaliro::nodes {
namespace {

bool isWebScheme(const QString& scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

}  // namespace

bool isSubscriptionLink(const QString& text)
{
    const QString link = text.trimmed();
    if (link.isEmpty() || link.contains(QRegularExpression(QStringLiteral("\\s"))))
        return false;
    // StrictMode makes a malformed link invalid, where Qt's default mode would try to repair it.
    const QUrl url(link, QUrl::StrictMode);
    return url.isValid() && isWebScheme(url.scheme().toLower()) && !url.host().isEmpty();
}

QString invalidSubscriptionLinkText()
{
    return tr2(QStringLiteral("Invalid subscription link"), QStringLiteral("订阅链接无效"));
}

std::optional<QString> subscriptionLinkError(const QString& text)
{
    if (text.trimmed().isEmpty())
        return tr2(QStringLiteral("Empty"), QStringLiteral("空"));
    if (!isSubscriptionLink(text))
        return invalidSubscriptionLinkText();
    return std::nullopt;
}

QString redactedLink(const QString& link)
{
    const QUrl url(link.trimmed());
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("<link>");
    return url.scheme() + QStringLiteral("://") + url.host();
}

QString redactLinks(const QString& text)
{
    static const QRegularExpression links(QStringLiteral("https?://[^\\s\"'<>]+"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype last = 0;
    for (auto it = links.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // Punctuation after a link ("…/sub: refused") belongs to the sentence.
        QString link = match.captured();
        qsizetype end = match.capturedEnd();
        while (!link.isEmpty() && QStringLiteral(".,;:!?)]}").contains(link.back())) {
            link.chop(1);
            --end;
        }
        out += text.mid(last, match.capturedStart() - last);
        out += redactedLink(link);
        last = end;
    }
    out += text.mid(last);
    return out;
}

}  // namespace kaliro::nodes
