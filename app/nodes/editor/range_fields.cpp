/*
 * Checks the two ends of an integer range against each other and writes those that pass into the
 * enclosing form's message. Both ends go through one helper, which returns either a value or an
 * error message.
 */
#include "app/nodes/editor/range_fields.h"

#include "app/core_messages/field_range.h"
#include "app/nodes/editor/integer_text.h"

namespace kaliro::nodes::editor {

namespace {

// The value of one end, or none with its message. An end on the wrong side of the
// other end's number names that number as typed.
std::optional<std::int64_t> readEnd(const QString& text, const QString& other, bool isFrom, QString& message)
{
    // Empty text counts as 0, so an empty To beside a From of 5 fails with "Must be greater than
    // 5".
    const std::optional<std::int64_t> value = text.isEmpty() ? std::optional<std::int64_t>(0) : parseIntegerLiteral(text);
    if (!value) {
        message = QStringLiteral("Not an integer");
        return std::nullopt;
    }
    if (*value < 0) {
        message = QStringLiteral("Must be greater than 0");
        return std::nullopt;
    }
    // When the other end is not an integer there is no bound, and the comparison is skipped. Equal
    // ends pass.
    const std::optional<std::int64_t> bound = parseIntegerLiteral(other);
    if (bound && isFrom && *value > *bound) {
        message = QStringLiteral("Must be less than ") + other;
        return std::nullopt;
    }
    if (bound && !isFrom && *value < *bound) {
        message = QStringLiteral("Must be greater than ") + other;
        return std::nullopt;
    }
    return value;
}

}  // namespace

FieldErrors RangeFields::validate()
{
    FieldErrors errors;
    QString message;
    // Each end is written on its own: with From "-1" and To "5", From reports an error and keeps
    // its earlier value while To is stored.
    if (const std::optional<std::int64_t> value = readEnd(from, to, true, message))
        m_range.set_from(core_messages::checkedInt32(*value, "RangeConfig.from"));
    else
        errors.insert(QStringLiteral("From"), message);
    if (const std::optional<std::int64_t> value = readEnd(to, from, false, message))
        m_range.set_to(core_messages::checkedInt32(*value, "RangeConfig.to"));
    else
        errors.insert(QStringLiteral("To"), message);
    return errors;
}

}  // namespace kaliro::nodes::editor
