#pragma once

#include "app/nodes/editor/field_errors.h"

#include "zuel/transport/protocols/websocket.pb.h"

#include <QList>
#include <QPair>

namespace kaliro::nodes::editor {

// The WebSocket form (also the HTTP upgrade form's body). Headers are a list of
// (key, value) pairs edited in place; a header typed into the "Key"/"Value" row
// but not added yet is added when the message is built, when its key is not
// empty. The built message starts from the stored one.
class WebsocketFields {
public:
    explicit WebsocketFields(const zuel::transport::protocols::websocket::WebsocketConfig& stored);

    QString path;
    QString host;
    QString maxEarlyData;
    QString earlyDataHeaderName;
    QList<QPair<QString, QString>> headers;
    QString pendingKey;
    QString pendingValue;
    bool acceptProxyProtocol;

    // The add button: appends the pending header when either text is filled, and clears both.
    void addPendingHeader();

    // Key "Max Early Data".
    FieldErrors validate();
    // A "Max Early Data" beyond the int32 range throws std::out_of_range.
    zuel::transport::protocols::websocket::WebsocketConfig buildConfig() const;

private:
    zuel::transport::protocols::websocket::WebsocketConfig m_stored;
};

}  // namespace kaliro::nodes::editor
