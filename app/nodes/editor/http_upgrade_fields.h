/*
 * Wraps the WebSocket form for a message that nests the same settings, passing checks through and
 * putting the form's result back into a copy of the stored message.
 */
#pragma once

#include "app/nodes/editor/websocket_fields.h"

#include "zuel/transport/protocols/httpupgrade.pb.h"

namespace kaliro::nodes::editor {

// The HTTP upgrade form: the WebSocket form over the stored message's `config`.
class HttpUpgradeFields {
public:
    // `websocket` reads the parameter because m_stored is declared after it and is not yet
    // constructed at that point.
    explicit HttpUpgradeFields(const zuel::transport::protocols::httpupgrade::HttpUpgradeConfig& stored)
        : websocket(stored.config()), m_stored(stored)
    {
    }
    WebsocketFields websocket;

    FieldErrors validate() { return websocket.validate(); }
    zuel::transport::protocols::httpupgrade::HttpUpgradeConfig buildConfig() const
    {
        // The copy keeps the fields outside `config` as they were stored.
        zuel::transport::protocols::httpupgrade::HttpUpgradeConfig config = m_stored;
        *config.mutable_config() = websocket.buildConfig();
        return config;
    }

private:
    zuel::transport::protocols::httpupgrade::HttpUpgradeConfig m_stored;
};

}  // namespace kaliro::nodes::editor
