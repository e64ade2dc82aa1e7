#pragma once

#include "app/nodes/editor/field_errors.h"

#include "zuel/transport/security/reality.pb.h"

namespace kaliro::nodes::editor {

// The REALITY form over a RealityConfig owned by the enclosing form; the public
// key and short id are kept as text (pbk, sid), the byte fields are left alone.
class RealityFields {
public:
    explicit RealityFields(zuel::transport::security::reality::RealityConfig& message);
    RealityFields(const RealityFields&) = delete;
    RealityFields& operator=(const RealityFields&) = delete;

    QString serverName;
    QString fingerprint;
    QString publicKey;
    QString shortId;
    QString spiderX;

    // Keys "Public Key" and "SpiderX".
    FieldErrors validate();

private:
    zuel::transport::security::reality::RealityConfig& m_message;
};

}  // namespace kaliro::nodes::editor
