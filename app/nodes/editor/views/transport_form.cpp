/*
 * Shows the choice of transport kind, the fields of the chosen kind and the security settings, all
 * editing one TransportFields. Picking another kind runs in a fixed order: the old sub-form is
 * deleted, setKind replaces the state it edited, and showSubForm builds a form on the new state.
 * The security part is built once and stays through those changes.
 */
#include "app/nodes/editor/views/transport_form.h"

#include "app/base/localization.h"
#include "app/nodes/editor/views/security_choice_form.h"
#include "app/nodes/editor/views/split_http_form.h"
#include "app/nodes/editor/views/stream_forms.h"

#include <QBoxLayout>

namespace kaliro::nodes::editor {

TransportForm::TransportForm(TransportFields& fields, QWidget* parent)
    : FormPart(parent), m_fields(fields), m_slot(new QVBoxLayout)
{
    QList<TransportKind> kinds = offeredTransports();
    // A stored HTTP or QUIC transport has no form; it is offered as it is, so that
    // editing the rest of the node keeps it.
    if (!kinds.contains(fields.kind()))
        kinds.append(fields.kind());
    QStringList labels;
    for (TransportKind kind : kinds)
        labels.append(kind == zuel::TransportConfig::PROTOCOL_NOT_SET ? noneChoiceLabel() : transportLabel(kind));
    // The stored kind was appended if missing, so indexOf finds it. The lambda holds a copy of
    // kinds because it can run after the constructor has returned.
    addChoice(body(), tr2(QStringLiteral("Protocol"), QStringLiteral("协议")), labels, int(kinds.indexOf(fields.kind())),
              [this, kinds](int index) {
                  // The shown sub-form edits the state that setKind replaces.
                  delete m_subForm;
                  m_subForm = nullptr;
                  // An index outside the list, such as -1, selects no transport.
                  m_fields.setKind(kinds.value(index, zuel::TransportConfig::PROTOCOL_NOT_SET));
                  showSubForm();
              });
    m_slot->setContentsMargins(0, 0, 0, 0);
    // The slot takes its place before the security part is added, so a sub-form built later still
    // appears above that part.
    body()->addLayout(m_slot);
    showSubForm();
    addPart(body(), QString(), new SecurityChoiceForm(fields.security(), QStringLiteral("Security"), this));
}

void TransportForm::showSubForm()
{
    // Picks the form by the type the variant holds and passes it a reference into that state. HTTP
    // upgrade reuses WebsocketForm on its nested websocket fields; a type without a form gives
    // null and leaves the slot empty.
    FormPart* form = std::visit(
        [this](auto& fields) -> FormPart* {
            using Fields = std::decay_t<decltype(fields)>;
            if constexpr (std::is_same_v<Fields, std::unique_ptr<TcpFields>>)
                return new TcpForm(*fields, this);
            else if constexpr (std::is_same_v<Fields, std::unique_ptr<KcpFields>>)
                return new KcpForm(*fields, this);
            else if constexpr (std::is_same_v<Fields, std::unique_ptr<WebsocketFields>>)
                return new WebsocketForm(*fields, this);
            else if constexpr (std::is_same_v<Fields, std::unique_ptr<GrpcFields>>)
                return new GrpcForm(*fields, this);
            else if constexpr (std::is_same_v<Fields, std::unique_ptr<HttpUpgradeFields>>)
                return new WebsocketForm(fields->websocket, this);
            else if constexpr (std::is_same_v<Fields, std::unique_ptr<SplitHttpFields>>)
                return new SplitHttpForm(*fields, this);
            else
                return nullptr;
        },
        m_fields.subForm());
    m_subForm = form;
    if (form)
        addPart(m_slot, QStringLiteral("sub"), form);
}

}  // namespace kaliro::nodes::editor
