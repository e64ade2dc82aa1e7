#pragma once

#include "app/nodes/editor/field_errors.h"

#include "zuel/tls.pb.h"

namespace kaliro::nodes::editor {

// The TLS form over a TlsConfig owned by the enclosing form. Texts are written
// back by validate(); "Allow Insecure" at once. Root CA and SHA256 show only the
// first entry of their lists; when their text is left as it was shown, the whole
// stored list is kept.
class TlsFields {
public:
    TlsFields(zuel::tls::TlsConfig& message, bool showsNextProtocol);
    TlsFields(const TlsFields&) = delete;
    TlsFields& operator=(const TlsFields&) = delete;

    QString serverName;
    QString nextProtocol; // "http/1.1,h2"
    QString rootCa;
    QString sha256;
    QString fingerprint;

    bool showsNextProtocol() const { return m_showsNextProtocol; }
    bool allowInsecure() const { return m_message.allowinsecure(); }
    void setAllowInsecure(bool allow) { m_message.set_allowinsecure(allow); }

    // Keys "Next Protocol" and "SHA256".
    FieldErrors validate();

private:
    zuel::tls::TlsConfig& m_message;
    bool m_showsNextProtocol;
    QString m_shownRootCa;
    QString m_shownSha256;
};

}  // namespace kaliro::nodes::editor
