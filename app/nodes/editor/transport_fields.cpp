/*
 * Keeps a copy of a stored transport and edits it through one sub-form at a time plus a security
 * form. setKind() replaces the sub-form, validate() gathers the errors of both forms, and
 * buildConfig() lays their results over a fresh copy of the stored message. Edits live in the
 * forms, not in the copy, so choosing another kind and coming back shows the stored values again.
 */
#include "app/nodes/editor/transport_fields.h"

namespace kaliro::nodes::editor {

using zuel::TransportConfig;

QString transportLabel(TransportKind kind)
{
    switch (kind) {
    case TransportConfig::kTcp:
        return QStringLiteral("RAW");
    case TransportConfig::kKcp:
        return QStringLiteral("KCP");
    case TransportConfig::kWebsocket:
        return QStringLiteral("WebSocket");
    case TransportConfig::kHttp:
        return QStringLiteral("HTTP");
    case TransportConfig::kQuic:
        return QStringLiteral("QUIC");
    case TransportConfig::kGrpc:
        return QStringLiteral("gRPC");
    case TransportConfig::kHttpupgrade:
        return QStringLiteral("HTTPUpgrade");
    case TransportConfig::kSplithttp:
        return QStringLiteral("SplitHTTP");
    case TransportConfig::PROTOCOL_NOT_SET:
        break;
    }
    return QString();
}

QList<TransportKind> offeredTransports()
{
    return {TransportConfig::kTcp,  TransportConfig::kKcp,         TransportConfig::kWebsocket,
            TransportConfig::kGrpc, TransportConfig::kHttpupgrade, TransportConfig::kSplithttp,
            TransportConfig::PROTOCOL_NOT_SET};
}

TransportFields::TransportFields(const TransportConfig* stored)
{
    // With a null pointer m_stored stays a default message, whose case is PROTOCOL_NOT_SET, so
    // setKind() ends with no sub-form.
    if (stored)
        m_stored = *stored;
    // Built once and left alone by setKind(), so edits to the security survive a change of
    // transport.
    m_security = securityFieldsOf(m_stored);
    setKind(m_stored.protocol_case());
}

// Destroys the previous sub-form even when the kind is the same, so pointers taken through
// subForm() do not outlive a call.
void TransportFields::setKind(TransportKind kind)
{
    m_kind = kind;
    // A kind the stored transport does not hold starts from an empty message.
    const bool held = m_stored.protocol_case() == kind;
    switch (kind) {
    case TransportConfig::kTcp:
        m_subForm = std::make_unique<TcpFields>(m_stored.tcp());
        break;
    case TransportConfig::kKcp:
        m_subForm = std::make_unique<KcpFields>(m_stored.kcp());
        break;
    case TransportConfig::kWebsocket:
        m_subForm = std::make_unique<WebsocketFields>(m_stored.websocket());
        break;
    case TransportConfig::kGrpc:
        m_subForm = std::make_unique<GrpcFields>(m_stored.grpc());
        break;
    case TransportConfig::kHttpupgrade:
        m_subForm = std::make_unique<HttpUpgradeFields>(m_stored.httpupgrade());
        break;
    case TransportConfig::kSplithttp:
        // The other forms take a reference, for which protobuf's getter supplies the default
        // instance when the member is not set. This one takes a pointer, and null stands for a
        // transport not held.
        m_subForm = std::make_unique<SplitHttpFields>(held ? &m_stored.splithttp() : nullptr, false);
        break;
    default:
        // Reached for HTTP, QUIC and no transport; validate() and buildConfig() then skip the
        // sub-form.
        m_subForm = std::monostate{};
        break;
    }
}

FieldErrors TransportFields::validate()
{
    FieldErrors errors;
    std::visit(
        [&](auto& form) {
            // The lambda is compiled for each alternative, and std::monostate has no validate() to
            // call.
            if constexpr (!std::is_same_v<std::decay_t<decltype(form)>, std::monostate>)
                addErrors(errors, QStringLiteral("sub"), form->validate());
        },
        m_subForm);
    errors.insert(m_security->validate());
    return errors;
}

TransportConfig TransportFields::buildConfig() const
{
    TransportConfig config = m_stored;
    // This matters when the visitor below writes nothing. Stored kTcp with PROTOCOL_NOT_SET now
    // chosen must end with no transport, while a stored kQuic that is still chosen passes through
    // as it was.
    if (m_kind != m_stored.protocol_case())
        config.clear_protocol();
    std::visit(
        [&](const auto& form) {
            using Form = std::decay_t<decltype(form)>;
            if constexpr (std::is_same_v<Form, std::unique_ptr<TcpFields>>)
                *config.mutable_tcp() = form->buildConfig();
            else if constexpr (std::is_same_v<Form, std::unique_ptr<KcpFields>>)
                *config.mutable_kcp() = form->buildConfig();
            else if constexpr (std::is_same_v<Form, std::unique_ptr<WebsocketFields>>)
                *config.mutable_websocket() = form->buildConfig();
            else if constexpr (std::is_same_v<Form, std::unique_ptr<GrpcFields>>)
                *config.mutable_grpc() = form->buildConfig();
            else if constexpr (std::is_same_v<Form, std::unique_ptr<HttpUpgradeFields>>)
                *config.mutable_httpupgrade() = form->buildConfig();
            else if constexpr (std::is_same_v<Form, std::unique_ptr<SplitHttpFields>>)
                *config.mutable_splithttp() = form->buildConfig();
        },
        m_subForm);
    writeSecurity(*m_security, config);
    return config;
}

}  // namespace kaliro::nodes::editor
