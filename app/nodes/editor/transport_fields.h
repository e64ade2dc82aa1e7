#pragma once

#include "app/nodes/editor/field_errors.h"
#include "app/nodes/editor/http_upgrade_fields.h"
#include "app/nodes/editor/kcp_fields.h"
#include "app/nodes/editor/security_fields.h"
#include "app/nodes/editor/simple_transport_fields.h"
#include "app/nodes/editor/split_http_fields.h"
#include "app/nodes/editor/websocket_fields.h"

#include "zuel/transport.pb.h"

#include <QList>

#include <memory>
#include <variant>

namespace kaliro::nodes::editor {

using TransportKind = zuel::TransportConfig::ProtocolCase;

// "RAW", "KCP", "WebSocket", "HTTP", "QUIC", "gRPC", "HTTPUpgrade", "SplitHTTP", "" (none).
QString transportLabel(TransportKind kind);
// The kinds the Protocol drop-down offers, in order; HTTP and QUIC have no form.
QList<TransportKind> offeredTransports();

// The "Stream" section: the chosen transport with its sub-form, and the security.
// A sub-form starts again from the stored transport whenever its kind is chosen.
// The built message starts from the stored transport, so what the forms do not
// show (socket settings, a stored HTTP or QUIC transport that stays chosen) is kept.
class TransportFields {
public:
    using SubForm = std::variant<std::monostate, std::unique_ptr<TcpFields>, std::unique_ptr<KcpFields>,
                                 std::unique_ptr<WebsocketFields>, std::unique_ptr<GrpcFields>,
                                 std::unique_ptr<HttpUpgradeFields>, std::unique_ptr<SplitHttpFields>>;

    explicit TransportFields(const zuel::TransportConfig* stored);
    TransportFields(const TransportFields&) = delete;
    TransportFields& operator=(const TransportFields&) = delete;

    TransportKind kind() const { return m_kind; }
    void setKind(TransportKind kind);
    SubForm& subForm() { return m_subForm; }
    SecurityFields& security() { return *m_security; }

    // Keys "sub.…" for the transport's form, then the security's ("tls.…", "reality.…").
    FieldErrors validate();
    // Call only after validate() passed. Values beyond their fields' ranges throw
    // std::out_of_range.
    zuel::TransportConfig buildConfig() const;

private:
    zuel::TransportConfig m_stored;
    TransportKind m_kind;
    SubForm m_subForm;
    std::unique_ptr<SecurityFields> m_security;
};

}  // namespace kaliro::nodes::editor
