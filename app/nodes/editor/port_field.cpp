/*
 * Parses port text into ranges and words the error for the Port field. Text is split at commas,
 * then at the dash, and each end goes through one number check; a single bad item rejects the
 * whole text.
 */
#include "app/nodes/editor/port_field.h"

#include "app/nodes/editor/integer_text.h"

namespace kaliro::nodes::editor {

namespace {

std::optional<std::uint32_t> portNumber(const QString& text)
{
    const std::optional<std::int64_t> value = parseDecimalInteger(text);
    // The range check also makes the narrowing cast below lossless.
    if (!value || *value < 1 || *value > 65535)
        return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

}  // namespace

std::optional<QList<zuel::common::net::PortRange>> parsePortRanges(const QString& text)
{
    QList<zuel::common::net::PortRange> ranges;
    for (const QString& item : text.split(QLatin1Char(','))) {
        const QStringList ends = item.split(QLatin1Char('-'));
        if (ends.size() > 2)
            return std::nullopt;
        // With no dash the list has one element, so front and back are the same: "443" gives 443
        // to 443. "1-2-3" has three parts and was refused above.
        const std::optional<std::uint32_t> from = portNumber(ends.front());
        const std::optional<std::uint32_t> to = portNumber(ends.back());
        if (!from || !to)
            return std::nullopt;
        zuel::common::net::PortRange range;
        range.set_from(*from);
        range.set_to(*to);
        ranges.append(range);
    }
    return ranges;
}

std::optional<QString> checkPortText(const QString& text)
{
    // Tested first to give empty text its own message, as splitting it would still yield one empty
    // item.
    if (text.isEmpty())
        return QStringLiteral("Port cannot be empty");
    if (!parsePortRanges(text))
        return QStringLiteral("Invalid port");
    return std::nullopt;
}

}  // namespace kaliro::nodes::editor
