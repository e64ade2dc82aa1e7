#pragma once

#include "app/nodes/editor/field_errors.h"
#include "app/nodes/editor/tls_fields.h"

#include "zuel/proxy.pb.h"

#include <array>
#include <memory>

namespace kaliro::nodes::editor {

// The Hysteria2 settings form over the node form's own message. Receive windows
// are shown in bytes (the older 1 MiB-unit fields converted) and always written
// back in bytes, with the older field zeroed. Switches write at once.
class Hysteria2Fields {
public:
    explicit Hysteria2Fields(zuel::proxy::Hysteria2ClientConfig& message);
    Hysteria2Fields(const Hysteria2Fields&) = delete;
    Hysteria2Fields& operator=(const Hysteria2Fields&) = delete;

    QString password;
    // Initial stream, max stream, initial connection, max connection.
    std::array<QString, 4> windows;
    QString maxIdleTimeout;
    QString keepAlivePeriod;
    QString tx;
    QString rx;
    QString salamanderPassword;

    TlsFields& tls() { return *m_tls; }

    bool disablePathMtuDiscovery() const { return m_message.quic().disablepathmtudiscovery(); }
    void setDisablePathMtuDiscovery(bool disable) { m_message.mutable_quic()->set_disablepathmtudiscovery(disable); }
    bool fastOpen() const { return m_message.fastopen(); }
    void setFastOpen(bool fastOpen) { m_message.set_fastopen(fastOpen); }

    // Keys: the labels of the numeric fields ("Max Idle Timeout", "Tx", …) and
    // "tls.<TLS key>". A number that does not fit its field throws std::out_of_range.
    FieldErrors validate();

private:
    zuel::proxy::Hysteria2ClientConfig& m_message;
    std::unique_ptr<TlsFields> m_tls;
};

// The labels of the four receive-window fields, in the order of Hysteria2Fields::windows.
const std::array<QString, 4>& hysteria2WindowLabels();

}  // namespace kaliro::nodes::editor
