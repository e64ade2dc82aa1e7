/*
 * Reduces share links to scheme and host, so that ids, passwords and parameters are left out of
 * logged text. redactShareLinks() finds the links and passes each to shareLinkForLog(), copying
 * the text around them unchanged.
 */
#include "app/nodes/import/link_redaction.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QUrl>

namespace kaliro::nodes {

namespace {

// A DNS name of at least two labels: Base64 has no dots, so a vmess body never passes.
bool isHostName(const QString& host)
{
    static const QRegularExpression name(QStringLiteral("^([a-z0-9]([a-z0-9-]{0,61}[a-z0-9])?\\.)+[a-z0-9-]{1,63}$"));
    return name.match(host).hasMatch();
}

}  // namespace

QString shareLinkForLog(const QString& link)
{
    const QUrl url(link, QUrl::TolerantMode);
    // When the parser yields no scheme, the text before the first colon stands in for it.
    const QString scheme = url.scheme().isEmpty() ? link.section(QLatin1Char(':'), 0, 0) : url.scheme();
    const QString host = url.host().toLower();
    const bool shown = !host.isEmpty() && (!QHostAddress(host).isNull() || isHostName(host));
    return scheme + QStringLiteral("://") + (shown ? host : QString());
}

QString redactShareLinks(const QString& text)
{
    static const QRegularExpression link(QStringLiteral("[A-Za-z][A-Za-z0-9+.-]*://[^\\s\"'<>]*"));
    QString out;
    qsizetype from = 0;
    for (const QRegularExpressionMatch& match : link.globalMatch(text)) {
        out += QStringView(text).mid(from, match.capturedStart() - from);
        out += shareLinkForLog(match.captured());
        // Moving past the match makes the next round copy just the text between two links.
        from = match.capturedEnd();
    }
    out += QStringView(text).mid(from);
    return out;
}

}  // namespace kaliro::nodes
