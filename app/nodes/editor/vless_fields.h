#pragma once

#include "app/nodes/editor/field_errors.h"

#include "zuel/proxy.pb.h"

namespace kaliro::nodes::editor {

enum class VlessFlow { xtlsRprxVision, xtlsRprxVisionUdp443, none };

// "xtls-rprx-vision", "xtls-rprx-vision-udp443", or "" for none.
QString vlessFlowValue(VlessFlow flow);
// The flow whose value equals the text exactly; any other text throws
// std::invalid_argument "Invalid VlessFlow: " followed by the text.
VlessFlow vlessFlowOf(const QString& text);

// The VLESS settings form over the node form's own message; the flow is written
// at once, the UUID by validate(). Throws as vlessFlowOf for a stored flow that
// is none of the three.
class VlessFields {
public:
    explicit VlessFields(zuel::proxy::VlessClientConfig& message);
    VlessFields(const VlessFields&) = delete;
    VlessFields& operator=(const VlessFields&) = delete;

    QString uuid;

    VlessFlow flow() const { return m_flow; }
    void setFlow(VlessFlow flow);

    // Key "UUID".
    FieldErrors validate();

private:
    zuel::proxy::VlessClientConfig& m_message;
    VlessFlow m_flow;
};

}  // namespace kaliro::nodes::editor
