#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <variant>

namespace kaliro::store {

// The storage classes a column declares.
enum class SqlType { integer, real, text, blob };

const char* sqlTypeName(SqlType type);

// One value as it is bound to or read from a statement. Booleans travel as 0 and 1.
using SqlValue = std::variant<std::nullptr_t, qint64, double, QString, QByteArray>;

inline bool isNull(const SqlValue& value) { return std::holds_alternative<std::nullptr_t>(value); }

}  // namespace kaliro::store
