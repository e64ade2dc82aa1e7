#pragma once

#include "app/nodes/editor/field_errors.h"
#include "app/nodes/editor/reality_fields.h"
#include "app/nodes/editor/tls_fields.h"

#include "zuel/tls.pb.h"
#include "zuel/transport/security/reality.pb.h"

#include <memory>

namespace kaliro::nodes::editor {

enum class SecurityChoice { tls, reality, none };

// The security choice below a transport or a download connection, with its own
// TLS and REALITY messages: switching the choice away and back keeps what they
// hold. The TLS form shows Next Protocol.
class SecurityFields {
public:
    SecurityFields(SecurityChoice choice, const zuel::tls::TlsConfig* storedTls,
                   const zuel::transport::security::reality::RealityConfig* storedReality);
    SecurityFields(const SecurityFields&) = delete;
    SecurityFields& operator=(const SecurityFields&) = delete;

    SecurityChoice choice() const { return m_choice; }
    void setChoice(SecurityChoice choice);
    // Shown for the choice only; otherwise none.
    TlsFields* tls() { return m_tlsFields.get(); }
    RealityFields* reality() { return m_realityFields.get(); }

    // Keys "tls.…" or "reality.…".
    FieldErrors validate();

    const zuel::tls::TlsConfig& tlsConfig() const { return m_tls; }
    const zuel::transport::security::reality::RealityConfig& realityConfig() const { return m_reality; }

private:
    SecurityChoice m_choice;
    zuel::tls::TlsConfig m_tls;
    zuel::transport::security::reality::RealityConfig m_reality;
    std::unique_ptr<TlsFields> m_tlsFields;
    std::unique_ptr<RealityFields> m_realityFields;
};

// The choice a stored message holds in its TLS-or-REALITY field (a transport's, or a
// split HTTP download connection's).
template <typename Message>
SecurityChoice storedSecurityChoice(const Message& stored)
{
    if (stored.has_tls())
        return SecurityChoice::tls;
    if (stored.has_reality())
        return SecurityChoice::reality;
    return SecurityChoice::none;
}

// The security fields over a stored message's choice and its TLS and REALITY settings.
template <typename Message>
std::unique_ptr<SecurityFields> securityFieldsOf(const Message& stored)
{
    return std::make_unique<SecurityFields>(storedSecurityChoice(stored), stored.has_tls() ? &stored.tls() : nullptr,
                                            stored.has_reality() ? &stored.reality() : nullptr);
}

// Writes the chosen security into a message with a TLS-or-REALITY field; none clears it.
template <typename Message>
void writeSecurity(const SecurityFields& security, Message& config)
{
    switch (security.choice()) {
    case SecurityChoice::tls:
        *config.mutable_tls() = security.tlsConfig();
        break;
    case SecurityChoice::reality:
        *config.mutable_reality() = security.realityConfig();
        break;
    case SecurityChoice::none:
        config.clear_security();
        break;
    }
}

}  // namespace kaliro::nodes::editor
