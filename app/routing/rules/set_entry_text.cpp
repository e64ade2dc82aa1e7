/*
 * Converts between the text typed for a set's networks and their stored form, and checks typed
 * text, including rule file addresses. cidrLinesError and parseCidrLines share nonEmptyLines, so
 * both see the same lines. The check belongs before the parser, which drops a bad line without a
 * message. cidrText goes the other way, from stored bytes to text.
 */
#include "app/routing/rules/set_entry_text.h"

#include "app/base/localization.h"
#include "app/routing/rules/address_validation.h"

#include <QUrl>

#include <arpa/inet.h>

#include <charconv>
#include <cstring>

namespace kaliro::routing {
namespace {

// The views point into text, which must outlive the returned list.
QList<QStringView> nonEmptyLines(const QString& text)
{
    QList<QStringView> lines;
    for (QStringView line : QStringView(text).split(u'\n'))
        if (!line.isEmpty())
            lines << line;
    return lines;
}

// The decimal digits of `value` (below 1000) at `out`; the end of them.
char* appendDecimal(char* out, unsigned value)
{
    if (value >= 100)
        *out++ = char('0' + value / 100);
    // The % 10 keeps an inner zero: 205 gives 2, then 20 % 10 = 0, then 5.
    if (value >= 10)
        *out++ = char('0' + value / 10 % 10);
    *out++ = char('0' + value % 10);
    return out;
}

}  // namespace

std::optional<QString> cidrLinesError(const QString& text)
{
    for (QStringView line : nonEmptyLines(text)) {
        const QString entry = line.toString();
        if (!entry.contains(u'/')) {
            if (!isValidIpAddress(entry))
                return tr2(QStringLiteral("Invalid IP"), QStringLiteral("无效的IP"));
        } else if (!isValidCidr(entry)) {
            return tr2(QStringLiteral("Invalid CIDR"), QStringLiteral("无效的CIDR"));
        }
    }
    return std::nullopt;
}

QList<zuel::common::geo::CIDR> parseCidrLines(const QString& text)
{
    QList<zuel::common::geo::CIDR> cidrs;
    for (QStringView line : nonEmptyLines(text)) {
        const QList<QStringView> parts = line.split(u'/');
        QString address = parts.front().toString();
        // inet_pton takes no zone, so "fe80::1%lo" is cut to "fe80::1".
        address.truncate(address.indexOf(u'%') < 0 ? address.size() : address.indexOf(u'%'));
        const QByteArray latin = address.toLatin1();
        unsigned char bytes[16];
        int length = 0;
        if (inet_pton(AF_INET, latin.constData(), bytes) == 1)
            length = 4;
        else if (inet_pton(AF_INET6, latin.constData(), bytes) == 1)
            length = 16;
        else
            continue;
        qint64 prefix = length * 8;
        if (parts.size() == 2) {
            const std::optional<qint64> read = integerValue(parts[1].toString());
            // Tested before the cast to quint32, which would turn -1 into a huge prefix.
            if (!read || *read < 0 || *read > length * 8)
                continue;
            prefix = *read;
        }
        zuel::common::geo::CIDR cidr;
        cidr.set_ip(bytes, std::size_t(length));
        cidr.set_prefix(quint32(prefix));
        cidrs << cidr;
    }
    return cidrs;
}

std::optional<QString> cidrText(const zuel::common::geo::CIDR& cidr)
{
    const std::string& ip = cidr.ip();
    if (ip.size() != 4 && ip.size() != 16)
        return std::nullopt;
    // Written into one buffer and copied once: a list shows 100,000 of them, and the
    // library's formatting and a string per part took three times as long.
    char text[INET6_ADDRSTRLEN + 12];
    // Marks the next free byte. The longest result fits: 45 characters of IPv6, "/" and ten digits
    // of a 32-bit prefix make 56 of the 58 bytes.
    char* end = text;
    if (ip.size() == 4) {
        for (std::size_t i = 0; i < 4; ++i) {
            if (i > 0)
                *end++ = '.';
            // Without the cast, a byte such as 192 would be negative where char is signed.
            end = appendDecimal(end, static_cast<unsigned char>(ip[i]));
        }
    } else {
        if (!inet_ntop(AF_INET6, ip.data(), text, INET6_ADDRSTRLEN))
            return std::nullopt;
        end = text + std::strlen(text);
    }
    if (cidr.prefix() != ip.size() * 8) {
        *end++ = '/';
        end = std::to_chars(end, text + sizeof text, cidr.prefix()).ptr;
    }
    return QString::fromLatin1(text, end - text);
}

bool isValidClashRuleUrl(const QString& text)
{
    if (!text.startsWith(QStringLiteral("https://")))
        return false;
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QStringLiteral("https") && url.host().contains(u'.');
}

}  // namespace kaliro::routing
