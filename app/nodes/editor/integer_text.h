#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace kaliro::nodes::editor {

// Decimal digits with an optional sign, white space around them ignored; none
// for any other text or a value beyond 64 bits. The node and protocol fields
// read numbers this way.
std::optional<std::int64_t> parseDecimalInteger(const QString& text);

// As parseDecimalInteger, but "0x" followed by hexadecimal digits is read too;
// the transport fields read numbers this way.
std::optional<std::int64_t> parseIntegerLiteral(const QString& text);

// Throws std::out_of_range naming the field when the value does not fit a uint64.
std::uint64_t checkedUint64(std::int64_t value, const char* field);

}  // namespace kaliro::nodes::editor
