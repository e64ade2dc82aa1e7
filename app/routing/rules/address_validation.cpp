#include "app/routing/rules/address_validation.h"

#include <QRegularExpression>

#include <arpa/inet.h>
#include <net/if.h>

#include <array>
#include <limits>

namespace kaliro::routing {

namespace {

// A sign, then decimal or "0x" hexadecimal digits; none beyond a signed 64-bit value.
std::optional<qint64> integerValue(const QString& text)
{
    static const QRegularExpression integer(QStringLiteral("^([+-]?)(?:0[xX]([0-9a-fA-F]+)|([0-9]+))$"));
    const QRegularExpressionMatch match = integer.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const bool hex = match.hasCaptured(2);
    bool ok = false;
    // The sign is read with the digits, so that the most negative value still fits.
    const qint64 value = (match.captured(1) + match.captured(hex ? 2 : 3)).toLongLong(&ok, hex ? 16 : 10);
    return ok ? std::optional(value) : std::nullopt;
}

// An interface of this machine by name or by number.
bool zoneResolves(const QString& zone)
{
    const QByteArray name = zone.toLocal8Bit();
    if (!name.isEmpty() && if_nametoindex(name.constData()) != 0)
        return true;
    bool numeric = false;
    const uint index = zone.toUInt(&numeric);
    std::array<char, IF_NAMESIZE> found{};
    return numeric && index != 0 && if_indextoname(index, found.data()) != nullptr;
}

}  // namespace

bool isValidIpAddress(const QString& text)
{
    // The C functions below would stop at a NUL and judge only the text before it.
    if (text.contains(QChar(u'\0')))
        return false;
    // A "%" at the very start is part of the address (and makes it invalid).
    const qsizetype percent = text.indexOf(QLatin1Char('%'), 1);
    const QByteArray address = (percent < 0 ? text : text.left(percent)).toUtf8();
    std::array<unsigned char, 16> bytes{};
    if (inet_pton(AF_INET, address.constData(), bytes.data()) == 1)
        return percent < 0;
    if (inet_pton(AF_INET6, address.constData(), bytes.data()) != 1)
        return false;
    return percent < 0 || zoneResolves(text.mid(percent + 1));
}

std::optional<int> portNumber(const QString& text)
{
    const std::optional<qint64> value = integerValue(text);
    if (!value || *value < 0 || *value > std::numeric_limits<quint16>::max())
        return std::nullopt;
    return static_cast<int>(*value);
}

bool isValidPort(const QString& text) { return portNumber(text).has_value(); }

}  // namespace kaliro::routing
