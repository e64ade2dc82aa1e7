#pragma once

#include <QMap>
#include <QString>

#include <optional>

namespace kaliro::nodes::editor {

// The messages of the fields whose checks failed, keyed by the field's path
// ("UUID", "transport.tls.SHA256"); an empty map means every check passed.
using FieldErrors = QMap<QString, QString>;

// Adds a part's errors under "prefix." so that each view finds its own.
inline void addErrors(FieldErrors& errors, const QString& prefix, const FieldErrors& part)
{
    for (auto it = part.cbegin(); it != part.cend(); ++it)
        errors.insert(prefix + QLatin1Char('.') + it.key(), it.value());
}

// Records a failed check; none means the field passed.
inline void addError(FieldErrors& errors, const QString& key, const std::optional<QString>& message)
{
    if (message)
        errors.insert(key, *message);
}

// The errors of one part, with "prefix." taken off their keys.
inline FieldErrors errorsUnder(const FieldErrors& errors, const QString& prefix)
{
    FieldErrors part;
    const QString start = prefix + QLatin1Char('.');
    for (auto it = errors.cbegin(); it != errors.cend(); ++it) {
        if (it.key().startsWith(start))
            part.insert(it.key().mid(start.size()), it.value());
    }
    return part;
}

}  // namespace kaliro::nodes::editor
