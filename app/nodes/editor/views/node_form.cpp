/*
 * Builds the node form and swaps its lower part when the protocol changes. Name, address and port
 * stay for the form's life, while the protocol's form, the Mux switch and the stream settings sit
 * in one group inside m_slot. A pick deletes that group, sets the protocol in m_fields and has
 * showProtocol() build a new group from the new state, in this order.
 */
#include "app/nodes/editor/views/node_form.h"

#include "app/base/localization.h"
#include "app/base/views/labeled_divider.h"
#include "app/nodes/editor/views/hysteria2_form.h"
#include "app/nodes/editor/views/password_forms.h"
#include "app/nodes/editor/views/transport_form.h"
#include "app/nodes/editor/views/vless_form.h"
#include "app/nodes/editor/views/vmess_form.h"

#include <QBoxLayout>

namespace kaliro::nodes::editor {

NodeForm::NodeForm(NodeFields& fields, QWidget* parent) : FormPart(parent), m_fields(fields), m_slot(new QVBoxLayout)
{
    setMinimumWidth(400);
    QBoxLayout* top = addRow(body());
    QStringList labels;
    const QList<ProxyProtocolLabel> protocols = protocolChoices();
    for (ProxyProtocolLabel protocol : protocols)
        labels.append(protocolDisplayLabel(protocol));
    // The labels and the captured list share one order, so a picked index finds its protocol: 2 is
    // the third label and protocols[2].
    addChoice(top, tr2(QStringLiteral("Protocol"), QStringLiteral("协议")), labels, int(protocols.indexOf(fields.protocol())),
              [this, protocols](int index) {
                  // The shown forms edit the state that setProtocol replaces.
                  delete m_protocolParts;
                  m_protocolParts = nullptr;
                  m_fields.setProtocol(protocols.value(index));
                  showProtocol();
              });
    TextField* name = addText(top, QStringLiteral("Name"), fields.name,
                              {.maxWidth = 200, .label = tr2(QStringLiteral("Name"), QStringLiteral("名称"))});
    name->onEdited([this](const QString& text) { emit nameChanged(text); });
    addText(body(), QStringLiteral("Address"), fields.address,
            {.hint = tr2(QStringLiteral("IP / Domain"), QStringLiteral("IP / 域名")),
             .label = tr2(QStringLiteral("Address"), QStringLiteral("地址"))});
    addText(body(), QStringLiteral("Port"), fields.port,
            {.hint = QStringLiteral("443"), .numeric = true, .label = tr2(QStringLiteral("Port"), QStringLiteral("端口"))});
    m_slot->setContentsMargins(0, 0, 0, 0);
    // The slot holds the group's place below Port through every swap.
    body()->addLayout(m_slot);
    showProtocol();
}

// Expects the previous group to be deleted already, as m_protocolParts is overwritten without
// freeing what it pointed to.
void NodeForm::showProtocol()
{
    // The parts made below are children of the group, so deleting the group clears them all.
    auto* group = new FormGroup(this);
    group->body()->setSpacing(12);
    // The alternatives are smart pointers, and their element_type picks the form at compile time.
    // The stated return type lets branches that make different forms share one lambda. The last
    // branch takes whatever is not named above it, so a new protocol needs a branch of its own.
    FormPart* protocolForm = std::visit(
        [group](auto& form) -> FormPart* {
            using Fields = typename std::decay_t<decltype(form)>::element_type;
            if constexpr (std::is_same_v<Fields, VmessFields>)
                return new VmessForm(*form, group);
            else if constexpr (std::is_same_v<Fields, TrojanFields>)
                return new TrojanForm(*form, group);
            else if constexpr (std::is_same_v<Fields, VlessFields>)
                return new VlessForm(*form, group);
            else if constexpr (std::is_same_v<Fields, ShadowsocksFields>)
                return new ShadowsocksForm(*form, group);
            else if constexpr (std::is_same_v<Fields, SocksFields>)
                return new SocksForm(*form, group);
            else
                return new Hysteria2Form(*form, group);
        },
        m_fields.protocolForm());
    group->addPart(group->body(), QStringLiteral("protocol"), protocolForm);
    group->addSwitch(group->body(), QStringLiteral("Mux"), m_fields.mux, [this](bool on) { m_fields.mux = on; });
    // Null means a protocol without stream settings: it gets neither divider nor form.
    if (TransportFields* transport = m_fields.transport()) {
        group->body()->addWidget(new LabeledDivider(QStringLiteral("Stream"), group));
        group->addPart(group->body(), QStringLiteral("transport"), new TransportForm(*transport, group));
    }
    m_protocolParts = group;
    addPart(m_slot, QString(), group);
}

}  // namespace kaliro::nodes::editor
