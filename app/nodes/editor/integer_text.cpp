/*
 * Reads typed integers in two steps: a pattern splits the text into sign and digits, then
 * signedValue() converts the digits and checks the signed 64-bit range.
 */
#include "app/nodes/editor/integer_text.h"

#include <QRegularExpression>

#include <limits>
#include <stdexcept>

namespace kaliro::nodes::editor {

namespace {

// The magnitude is read unsigned so that the most negative 64-bit value fits.
std::optional<std::int64_t> signedValue(bool negative, const QString& digits, int base)
{
    bool ok = false;
    const qulonglong magnitude = digits.toULongLong(&ok, base);
    // Fails when the digits exceed even the unsigned 64-bit range.
    if (!ok)
        return std::nullopt;
    constexpr auto maxPositive = static_cast<qulonglong>(std::numeric_limits<std::int64_t>::max());
    if (!negative)
        return magnitude <= maxPositive ? std::optional<std::int64_t>(static_cast<std::int64_t>(magnitude)) : std::nullopt;
    // The negative side reaches one further than the positive: 9223372036854775808 is accepted
    // only with a minus sign.
    if (magnitude > maxPositive + 1)
        return std::nullopt;
    // The lowest value is returned directly, because its magnitude does not fit a signed 64-bit
    // integer and could not be negated from one.
    return magnitude == maxPositive + 1 ? std::numeric_limits<std::int64_t>::min()
                                        : -static_cast<std::int64_t>(magnitude);
}

}  // namespace

std::optional<std::int64_t> parseDecimalInteger(const QString& text)
{
    static const QRegularExpression decimal(QStringLiteral("^([+-]?)([0-9]+)$"));
    const QRegularExpressionMatch match = decimal.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    // A plus sign or no sign both count as positive. Leading zeros do not mean octal: 010 is 10.
    return signedValue(match.captured(1) == QLatin1String("-"), match.captured(2), 10);
}

std::optional<std::int64_t> parseIntegerLiteral(const QString& text)
{
    static const QRegularExpression hex(QStringLiteral("^([+-]?)0[xX]([0-9a-fA-F]+)$"));
    const QRegularExpressionMatch match = hex.match(text.trimmed());
    if (!match.hasMatch())
        return parseDecimalInteger(text);
    // The prefix is left out of the captured digits, so -0x10 passes 10 in base 16 and gives -16.
    return signedValue(match.captured(1) == QLatin1String("-"), match.captured(2), 16);
}

std::uint64_t checkedUint64(std::int64_t value, const char* field)
{
    // Only negative values can fail, since every other int64 fits a uint64.
    if (value < 0)
        throw std::out_of_range(std::string(field) + ": " + std::to_string(value) + " is out of the uint64 range");
    return static_cast<std::uint64_t>(value);
}

}  // namespace kaliro::nodes::editor
