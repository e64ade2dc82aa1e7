#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <optional>
#include <variant>
#include <vector>

namespace kaliro {

// One JSON value of an object whose key order is part of a contract (a signed
// upload body, a stored secret another release reads): QJsonDocument sorts keys,
// so these bodies are written by hand.
using OrderedJsonValue = std::variant<std::nullptr_t, bool, qint64, QString>;

struct OrderedJsonMember {
    QString key;
    OrderedJsonValue value;
};

// JSON null for an absent text.
OrderedJsonValue optionalJsonText(const std::optional<QString>& text);

// The object as compact JSON text in UTF-8: members in the given order, no white
// space between tokens; strings escape only quotes, backslashes and control
// characters, every other character (non-ASCII and emoji too) is written as it is.
QByteArray compactJsonObject(const std::vector<OrderedJsonMember>& members);

// `text` as a quoted JSON string with the same escapes, appended to `out`.
void appendJsonString(QByteArray& out, QStringView text);

}  // namespace kaliro
