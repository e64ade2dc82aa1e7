/*
 * Maps VlessFlow to the flow text of a VLESS message and back, and carries form edits into that
 * message. Construction parses the stored flow once. After that setFlow() updates the cached flow
 * and the message together, so flow() needs no parsing.
 */
#include "app/nodes/editor/vless_fields.h"

#include "app/nodes/editor/uuid_text.h"

#include <stdexcept>

namespace kaliro::nodes::editor {

QString vlessFlowValue(VlessFlow flow)
{
    switch (flow) {
    case VlessFlow::xtlsRprxVision:
        return QStringLiteral("xtls-rprx-vision");
    case VlessFlow::xtlsRprxVisionUdp443:
        return QStringLiteral("xtls-rprx-vision-udp443");
    case VlessFlow::none:
        break;
    }
    return QString();
}

VlessFlow vlessFlowOf(const QString& text)
{
    // Comparing against vlessFlowValue() keeps a single table of spellings for both directions.
    for (VlessFlow flow : {VlessFlow::xtlsRprxVision, VlessFlow::xtlsRprxVisionUdp443, VlessFlow::none}) {
        if (vlessFlowValue(flow) == text)
            return flow;
    }
    throw std::invalid_argument("Invalid VlessFlow: " + text.toStdString());
}

VlessFields::VlessFields(zuel::proxy::VlessClientConfig& message)
    : uuid(QString::fromStdString(message.id())), m_message(message),
      m_flow(vlessFlowOf(QString::fromStdString(message.flow())))
{
}

void VlessFields::setFlow(VlessFlow flow)
{
    m_flow = flow;
    m_message.set_flow(vlessFlowValue(flow).toStdString());
}

FieldErrors VlessFields::validate()
{
    FieldErrors errors;
    const std::optional<QString> uuidError = checkUuidText(uuid);
    addError(errors, QStringLiteral("UUID"), uuidError);
    // A rejected UUID leaves the message's previous id in place.
    if (!uuidError)
        m_message.set_id(uuid.toStdString());
    return errors;
}

}  // namespace kaliro::nodes::editor
