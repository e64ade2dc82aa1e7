/*
 * Fills each transport's sub-form in its constructor, adding rows to the form's body from top to
 * bottom. The text inputs are bound to members of the fields object passed in, while switches and
 * the header list write to it through callbacks. Those callbacks capture the fields by reference,
 * so the fields object has to outlive the form.
 */
#include "app/nodes/editor/views/stream_forms.h"

#include "app/nodes/editor/views/header_list_editor.h"

#include <QBoxLayout>

namespace kaliro::nodes::editor {

TcpForm::TcpForm(TcpFields& fields, QWidget* parent) : FormPart(parent)
{
    addSwitch(body(), QStringLiteral("Accept Proxy Protocol"), fields.acceptProxyProtocol,
              [&fields](bool on) { fields.acceptProxyProtocol = on; });
}

KcpForm::KcpForm(KcpFields& fields, QWidget* parent) : FormPart(parent)
{
    // Two values share a row, and i + 1 is read without a check, so the number of values must be
    // even and labels() must run in the same order: six values give i = 0, 2, 4 and three rows.
    for (std::size_t i = 0; i < fields.values.size(); i += 2) {
        QBoxLayout* row = addRow(body());
        addText(row, KcpFields::labels()[i], fields.values[i], {.numeric = true});
        addText(row, KcpFields::labels()[i + 1], fields.values[i + 1], {.numeric = true});
    }
}

GrpcForm::GrpcForm(GrpcFields& fields, QWidget* parent) : FormPart(parent)
{
    addText(body(), QStringLiteral("Service Name"), fields.serviceName);
}

WebsocketForm::WebsocketForm(WebsocketFields& fields, QWidget* parent) : FormPart(parent)
{
    addText(body(), QStringLiteral("Path"), fields.path);
    addText(body(), QStringLiteral("Host"), fields.host);
    addText(body(), QStringLiteral("Max Early Data"), fields.maxEarlyData, {.numeric = true});
    addText(body(), QStringLiteral("Early Data Header Name"), fields.earlyDataHeaderName);
    // The callbacks change this list in place, by index. entries returns a copy, so an index taken
    // from it is valid only until the next removal.
    auto& headers = fields.headers;
    body()->addWidget(new HeaderListEditor(
        {.entries = [&headers] { return headers; },
         .rename = [&headers](qsizetype i, const QString& key) { headers[i].first = key; },
         .setValue = [&headers](qsizetype i, const QString& value) { headers[i].second = value; },
         .remove = [&headers](qsizetype i) { headers.removeAt(i); },
         .addPending = [&fields] { fields.addPendingHeader(); },
         .pendingKey = &fields.pendingKey,
         .pendingValue = &fields.pendingValue},
        this));
    addSwitch(body(), QStringLiteral("Accept Proxy Protocol"), fields.acceptProxyProtocol,
              [&fields](bool on) { fields.acceptProxyProtocol = on; });
}

}  // namespace kaliro::nodes::editor
