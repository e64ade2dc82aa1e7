/*
 * Parses the addresses, CIDRs, ports and host-port pairs typed into routing rules. Each public
 * check is a thin wrapper over a parser that returns an optional, so a text passes the check
 * exactly when it can be parsed or normalized. Address syntax is left to inet_pton, and both
 * prefix lengths and ports go through integerValue, which keeps their number syntax the same. The
 * normalizers rewrite only the number and keep the address or host as typed.
 */
#include "app/routing/rules/address_validation.h"

#include "app/routing/rules/domain_validation.h"

#include <QRegularExpression>

#include <arpa/inet.h>
#include <net/if.h>

#include <array>
#include <limits>

namespace kaliro::routing {

namespace {

enum class AddressFamily { ipv4, ipv6 };

// An interface of this machine by name or by number.
bool zoneResolves(const QString& zone)
{
    // The name is tried first, so an interface whose name consists of digits wins over the
    // interface with that index.
    const QByteArray name = zone.toLocal8Bit();
    if (!name.isEmpty() && if_nametoindex(name.constData()) != 0)
        return true;
    bool numeric = false;
    const uint index = zone.toUInt(&numeric);
    // if_indextoname needs a buffer of at least IF_NAMESIZE bytes; only its success matters here,
    // not the name.
    std::array<char, IF_NAMESIZE> found{};
    return numeric && index != 0 && if_indextoname(index, found.data()) != nullptr;
}

std::optional<AddressFamily> addressFamily(const QString& text)
{
    // The C functions below would stop at a NUL and judge only the text before it.
    if (text.contains(QChar(u'\0')))
        return std::nullopt;
    // A "%" at the very start is part of the address (and makes it invalid).
    const qsizetype percent = text.indexOf(QLatin1Char('%'), 1);
    // Only the part before the zone goes to inet_pton, which does not accept a zone.
    const QByteArray address = (percent < 0 ? text : text.left(percent)).toUtf8();
    std::array<unsigned char, 16> bytes{};
    if (inet_pton(AF_INET, address.constData(), bytes.data()) == 1)
        return percent < 0 ? std::optional(AddressFamily::ipv4) : std::nullopt;
    if (inet_pton(AF_INET6, address.constData(), bytes.data()) != 1)
        return std::nullopt;
    // An empty zone, as in "fe80::1%", resolves neither by name nor by number and makes the text
    // invalid.
    if (percent >= 0 && !zoneResolves(text.mid(percent + 1)))
        return std::nullopt;
    return AddressFamily::ipv6;
}

struct CidrParts {
    QString address;
    qint64 prefix = 0;
};

std::optional<CidrParts> cidrParts(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('/'));
    if (parts.size() != 2)
        return std::nullopt;
    const std::optional<AddressFamily> family = addressFamily(parts[0]);
    const std::optional<qint64> prefix = integerValue(parts[1]);
    if (!family || !prefix)
        return std::nullopt;
    const qint64 longest = *family == AddressFamily::ipv4 ? 32 : 128;
    if (*prefix < 0 || *prefix > longest)
        return std::nullopt;
    return CidrParts{parts[0], *prefix};
}

}  // namespace

std::optional<qint64> integerValue(const QString& text)
{
    // Group 2 holds hexadecimal digits and group 3 decimal ones, without the "0x". A leading zero
    // does not mean octal: "010" is 10.
    static const QRegularExpression integer(QStringLiteral("^([+-]?)(?:0[xX]([0-9a-fA-F]+)|([0-9]+))$"));
    const QRegularExpressionMatch match = integer.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const bool hex = match.hasCaptured(2);
    bool ok = false;
    // The sign is read with the digits, so that the most negative value still fits.
    const qint64 value = (match.captured(1) + match.captured(hex ? 2 : 3)).toLongLong(&ok, hex ? 16 : 10);
    // A number with too many digits matches the pattern but overflows the conversion, and ends up
    // as none here.
    return ok ? std::optional(value) : std::nullopt;
}

bool isValidIpAddress(const QString& text) { return addressFamily(text).has_value(); }

bool isValidCidr(const QString& text) { return cidrParts(text).has_value(); }

std::optional<QString> normalizedCidr(const QString& text)
{
    const std::optional<CidrParts> parts = cidrParts(text);
    if (!parts)
        return std::nullopt;
    return parts->address + QLatin1Char('/') + QString::number(parts->prefix);
}

std::optional<int> portNumber(const QString& text)
{
    const std::optional<qint64> value = integerValue(text);
    // The range is checked on the 64-bit value, before narrowing, so 65536 is refused and cannot
    // wrap to 0.
    if (!value || *value < 0 || *value > std::numeric_limits<quint16>::max())
        return std::nullopt;
    return static_cast<int>(*value);
}

bool isValidPort(const QString& text) { return portNumber(text).has_value(); }

bool isValidHostPort(const QString& text) { return normalizedHostPort(text).has_value(); }

std::optional<QString> normalizedHostPort(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return std::nullopt;
    if (!isValidIpAddress(parts[0]) && !isValidDomain(parts[0]))
        return std::nullopt;
    const std::optional<int> port = portNumber(parts[1]);
    if (!port)
        return std::nullopt;
    return parts[0] + QLatin1Char(':') + QString::number(*port);
}

}  // namespace kaliro::routing
