#pragma once

#include "app/nodes/editor/field_errors.h"

#include "zuel/proxy.pb.h"

#include <QList>

namespace kaliro::nodes::editor {

// The VMess settings form over the node form's own message. Texts are read from
// the message once and written back only by validate(); the security choice is
// written at once.
class VmessFields {
public:
    explicit VmessFields(zuel::proxy::VmessClientConfig& message);
    VmessFields(const VmessFields&) = delete;
    VmessFields& operator=(const VmessFields&) = delete;

    QString uuid;
    QString alterId;

    zuel::proxy::SecurityType security() const { return m_message.security(); }
    void setSecurity(zuel::proxy::SecurityType security) { m_message.set_security(security); }

    // Keys "UUID" and "AlterId". An AlterId beyond the uint32 range throws
    // std::out_of_range.
    FieldErrors validate();

private:
    zuel::proxy::VmessClientConfig& m_message;
};

// Every security value in the order offered, each shown by its name.
QList<zuel::proxy::SecurityType> vmessSecurityChoices();

}  // namespace kaliro::nodes::editor
