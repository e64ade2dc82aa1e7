/*
 * Reads a VMess message's id and alterId into editable texts, checks them and writes each back on
 * its own. A bad AlterId therefore does not stop a good UUID from being stored.
 */
#include "app/nodes/editor/vmess_fields.h"

#include "app/core_messages/field_range.h"
#include "app/nodes/editor/integer_text.h"
#include "app/nodes/editor/uuid_text.h"

namespace kaliro::nodes::editor {

VmessFields::VmessFields(zuel::proxy::VmessClientConfig& message)
    : uuid(QString::fromStdString(message.id())), alterId(QString::number(message.alterid())), m_message(message)
{
}

FieldErrors VmessFields::validate()
{
    FieldErrors errors;
    const std::optional<QString> uuidError = checkUuidText(uuid);
    addError(errors, QStringLiteral("UUID"), uuidError);
    if (!uuidError)
        m_message.set_id(uuid.toStdString());

    const std::optional<std::int64_t> alter = parseDecimalInteger(alterId);
    // Empty text is tested first to get its own message. 5000000000 passes the sign test and only
    // fails in checkedUint32, after the UUID was written.
    if (alterId.isEmpty())
        errors.insert(QStringLiteral("AlterId"), QStringLiteral("AlterId cannot be empty"));
    else if (!alter || *alter < 0)
        errors.insert(QStringLiteral("AlterId"), QStringLiteral("AlterId must be a non-negative integer"));
    else
        m_message.set_alterid(core_messages::checkedUint32(*alter, "VmessClientConfig.alterId"));
    return errors;
}

QList<zuel::proxy::SecurityType> vmessSecurityChoices()
{
    QList<zuel::proxy::SecurityType> choices;
    // Counting from MIN to MAX relies on the enum's numbers having no gaps.
    for (int value = zuel::proxy::SecurityType_MIN; value <= zuel::proxy::SecurityType_MAX; ++value)
        choices.append(static_cast<zuel::proxy::SecurityType>(value));
    return choices;
}

}  // namespace kaliro::nodes::editor
