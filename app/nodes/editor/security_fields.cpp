/*
 * Keeps a TLS and a REALITY message side by side and shows a form over the chosen one, or none.
 * The forms edit these copies in place, so switching the choice replaces the form but not the
 * settings.
 */
#include "app/nodes/editor/security_fields.h"

namespace kaliro::nodes::editor {

SecurityFields::SecurityFields(SecurityChoice choice, const zuel::tls::TlsConfig* storedTls,
                               const zuel::transport::security::reality::RealityConfig* storedReality)
{
    if (storedTls)
        m_tls = *storedTls;
    if (storedReality)
        m_reality = *storedReality;
    // Must follow the copies above, since a form reads its message when constructed.
    setChoice(choice);
}

void SecurityFields::setChoice(SecurityChoice choice)
{
    m_choice = choice;
    m_tlsFields = choice == SecurityChoice::tls ? std::make_unique<TlsFields>(m_tls, true) : nullptr;
    m_realityFields = choice == SecurityChoice::reality ? std::make_unique<RealityFields>(m_reality) : nullptr;
}

FieldErrors SecurityFields::validate()
{
    FieldErrors errors;
    if (m_tlsFields)
        addErrors(errors, QStringLiteral("tls"), m_tlsFields->validate());
    if (m_realityFields)
        addErrors(errors, QStringLiteral("reality"), m_realityFields->validate());
    return errors;
}

}  // namespace kaliro::nodes::editor
