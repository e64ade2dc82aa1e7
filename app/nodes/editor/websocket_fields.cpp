/*
 * Copies a stored WebSocket message into editable fields and builds a new message from them on
 * request. Building changes neither the fields nor the stored copy, so it can be repeated. A
 * stored early data limit of 0 is shown as empty text, and empty text is built back as 0.
 */
#include "app/nodes/editor/websocket_fields.h"

#include "app/core_messages/field_range.h"
#include "app/nodes/editor/integer_text.h"

namespace kaliro::nodes::editor {

using zuel::transport::protocols::websocket::WebsocketConfig;

WebsocketFields::WebsocketFields(const WebsocketConfig& stored)
    : path(QString::fromStdString(stored.path())), host(QString::fromStdString(stored.host())),
      maxEarlyData(stored.maxearlydata() == 0 ? QString() : QString::number(stored.maxearlydata())),
      earlyDataHeaderName(QString::fromStdString(stored.earlydataheadername())),
      acceptProxyProtocol(stored.acceptproxyprotocol()), m_stored(stored)
{
    for (const auto& header : stored.header())
        headers.append({QString::fromStdString(header.key()), QString::fromStdString(header.value())});
}

void WebsocketFields::addPendingHeader()
{
    if (pendingKey.isEmpty() && pendingValue.isEmpty())
        return;
    headers.append({pendingKey, pendingValue});
    pendingKey.clear();
    pendingValue.clear();
}

FieldErrors WebsocketFields::validate()
{
    if (!maxEarlyData.isEmpty() && !parseIntegerLiteral(maxEarlyData))
        return {{QStringLiteral("Max Early Data"), QStringLiteral("Not an integer")}};
    return {};
}

WebsocketConfig WebsocketFields::buildConfig() const
{
    // Starting from the stored copy keeps message fields that the form does not set.
    WebsocketConfig config = m_stored;
    config.set_path(path.toStdString());
    config.set_host(host.toStdString());
    config.set_earlydataheadername(earlyDataHeaderName.toStdString());
    config.set_acceptproxyprotocol(acceptProxyProtocol);
    // Text that does not parse counts as 0 here, so only validate() reports it.
    const std::int64_t earlyData = maxEarlyData.isEmpty() ? 0 : parseIntegerLiteral(maxEarlyData).value_or(0);
    config.set_maxearlydata(core_messages::checkedInt32(earlyData, "WebsocketConfig.maxEarlyData"));
    // The copy already holds the stored headers; without clearing, two unchanged headers would
    // come out as four.
    config.clear_header();
    QList<QPair<QString, QString>> all = headers;
    // A pending value without a key is dropped here, though addPendingHeader() would accept it.
    if (!pendingKey.isEmpty())
        all.append({pendingKey, pendingValue});
    for (const auto& [key, value] : all) {
        auto* header = config.add_header();
        header->set_key(key.toStdString());
        header->set_value(value.toStdString());
    }
    return config;
}

}  // namespace kaliro::nodes::editor
