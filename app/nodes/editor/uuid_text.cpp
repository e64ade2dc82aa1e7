/*
 * Checks a UUID text by its pattern and turns the outcome into a message for the field, where no
 * value means the text passed.
 */
#include "app/nodes/editor/uuid_text.h"

#include <QRegularExpression>

namespace kaliro::nodes::editor {

bool isValidUuid(const QString& text)
{
    if (text == QLatin1String("00000000-0000-0000-0000-000000000000"))
        return true;
    static const QRegularExpression form(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-8][0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    // The length test also refuses a trailing newline, which $ alone would let through.
    return text.size() == 36 && form.match(text.toLower()).hasMatch();
}

std::optional<QString> checkUuidText(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("UUID cannot be empty");
    if (!isValidUuid(text))
        return QStringLiteral("Invalid UUID");
    return std::nullopt;
}

}  // namespace kaliro::nodes::editor
