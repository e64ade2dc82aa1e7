/*
 * Declares one form class per transport, each just a constructor that fills the FormPart base with
 * inputs for the given fields. The fields are taken by non-const reference because edits go back
 * into them, so they must outlive the form.
 */
#pragma once

#include "app/nodes/editor/kcp_fields.h"
#include "app/nodes/editor/simple_transport_fields.h"
#include "app/nodes/editor/views/form_part.h"
#include "app/nodes/editor/websocket_fields.h"

namespace kaliro::nodes::editor {

// The transport sub-forms of RAW, KCP, gRPC and WebSocket (which HTTPUpgrade shows too).
class TcpForm final : public FormPart {
    Q_OBJECT
public:
    explicit TcpForm(TcpFields& fields, QWidget* parent = nullptr);
};

class KcpForm final : public FormPart {
    Q_OBJECT
public:
    explicit KcpForm(KcpFields& fields, QWidget* parent = nullptr);
};

class GrpcForm final : public FormPart {
    Q_OBJECT
public:
    explicit GrpcForm(GrpcFields& fields, QWidget* parent = nullptr);
};

class WebsocketForm final : public FormPart {
    Q_OBJECT
public:
    explicit WebsocketForm(WebsocketFields& fields, QWidget* parent = nullptr);
};

}  // namespace kaliro::nodes::editor
