/*
 * Edits one DNS server through a form state held by value. Each keystroke is copied into the
 * state, and the chosen kind decides which blocks are visible: pools for the fake kind, address
 * and client IP for the others. Saving asks the state to build the config and then shows the
 * errors the state reports. Switching the kind changes visibility, labels and hints but not the
 * typed texts, so a hidden field has its text again when its kind returns.
 */
#include "app/routing/views/dns/dns_server_form.h"

#include "app/base/localization.h"
#include "app/routing/views/rule_form/form_labels.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kaliro::routing {
namespace {

// The parts of one labelled input. They are plain pointers, since the widgets belong to the block;
// hiding the block hides label, input and error together.
struct Field {
    QWidget* block;
    QLabel* label;
    QLineEdit* edit;
    QLabel* error;
};

// Stacks label, input and error line in a block owned by the parent. The input gets its starting
// text here, before the caller connects textChanged, so this first text is not reported as an
// edit.
Field field(const QString& label, const QString& hint, const QString& text, const char* objectName, QWidget* parent)
{
    auto* block = new QWidget(parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    QLabel* title = plainLabel(label, "secondary", block);
    column->addWidget(title);
    auto* edit = new QLineEdit(text, block);
    edit->setObjectName(QString::fromLatin1(objectName));
    edit->setPlaceholderText(hint);
    column->addWidget(edit);
    QLabel* error = errorLabel(block);
    column->addWidget(error);
    return {block, title, edit, error};
}

}  // namespace

DnsServerForm::DnsServerForm(const std::optional<store::DnsServer>& server, QWidget* parent) : QWidget(parent), m_state(server)
{
    setObjectName(QStringLiteral("dnsServerForm"));
    setMinimumWidth(320);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    const Field name = field(tr2(QStringLiteral("Name"), QStringLiteral("名称")), {}, m_state.name, "dnsServerName", this);
    m_name = name.edit;
    m_nameError = name.error;
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& text) { m_state.name = text; });
    column->addWidget(name.block);

    auto* typeBlock = new QWidget(this);
    auto* typeColumn = new QVBoxLayout(typeBlock);
    typeColumn->setContentsMargins(0, 0, 0, 0);
    typeColumn->setSpacing(4);
    typeColumn->addWidget(plainLabel(tr2(QStringLiteral("Type"), QStringLiteral("类型")), "secondary", typeBlock));
    m_type = new QComboBox(typeBlock);
    m_type->setObjectName(QStringLiteral("dnsServerType"));
    // An entry's position is used as the kind's numeric value, both in setCurrentIndex() and in
    // the cast back when an entry is chosen. The order of kDnsServerTypes must therefore match the
    // enum's values.
    for (const DnsServerType type : kDnsServerTypes)
        m_type->addItem(dnsServerTypeName(type));
    m_type->setCurrentIndex(int(m_state.type));
    connect(m_type, &QComboBox::activated, this, [this](int entry) { chooseType(DnsServerType(entry)); });
    typeColumn->addWidget(m_type, 0, Qt::AlignLeft);
    column->addWidget(typeBlock);

    const Field pools = field(QStringLiteral("Pools"), QStringLiteral("198.18.0.0/15,fc00::/18"), m_state.pools, "dnsServerPools", this);
    m_poolsBlock = pools.block;
    m_pools = pools.edit;
    m_poolsError = pools.error;
    connect(m_pools, &QLineEdit::textChanged, this, [this](const QString& text) { m_state.pools = text; });
    column->addWidget(m_poolsBlock);

    const Field address = field(QStringLiteral("Addresses"), {}, m_state.address, "dnsServerAddress", this);
    m_addressBlock = address.block;
    m_addressLabel = address.label;
    m_address = address.edit;
    m_addressError = address.error;
    m_addressHelp =
        plainLabel(tr2(QStringLiteral("Multiple addresses supported. Use comma to seperate. Each dns query will be sent to all "
                                      "addresses simultaneouly, the first reply will be used."),
                       QStringLiteral("该类型支持多地址。使用“,”分隔。每一个DNS请求会被同时发往所有地址，第一个返回的结果将被采用")),
                   "small", m_addressBlock);
    // The help sits inside the address block, so it disappears with it for the fake kind.
    m_addressBlock->layout()->addWidget(m_addressHelp);
    connect(m_address, &QLineEdit::textChanged, this, [this](const QString& text) { m_state.address = text; });
    column->addWidget(m_addressBlock);

    const Field clientIp =
        field(QStringLiteral("Client IP"), QStringLiteral("123.123.123.123"), m_state.clientIp, "dnsServerClientIp", this);
    m_clientIpBlock = clientIp.block;
    m_clientIp = clientIp.edit;
    m_clientIpError = clientIp.error;
    connect(m_clientIp, &QLineEdit::textChanged, this, [this](const QString& text) { m_state.clientIp = text; });
    column->addWidget(m_clientIpBlock);
    column->addStretch(1);
    // Comes last because it touches the pools, address and client IP blocks, which must exist by
    // then.
    showType();
}

// Serves both a choice by the user and a call from code. For the user the menu is already on the
// entry; for a call from code the index has to be moved, with the menu's signals blocked
// meanwhile.
void DnsServerForm::chooseType(DnsServerType type)
{
    m_state.type = type;
    {
        const QSignalBlocker blocker(m_type);
        m_type->setCurrentIndex(int(type));
    }
    showType();
}

// Fits the fields to the current kind. For example, tls shows the address block titled "Addresses"
// with the help text, quic shows it as "Address" without help, and fake shows the pools alone.
void DnsServerForm::showType()
{
    const DnsServerType type = m_state.type;
    const bool fake = type == DnsServerType::fake;
    const bool several = type == DnsServerType::plain || type == DnsServerType::tls;
    m_poolsBlock->setVisible(fake);
    m_addressBlock->setVisible(!fake);
    m_clientIpBlock->setVisible(!fake);
    m_addressHelp->setVisible(several);
    m_addressLabel->setText(several ? QStringLiteral("Addresses") : QStringLiteral("Address"));
    // Each kind is listed without a default, so a compiler can warn when a new one is added. The
    // fake kind needs no hint because its address block is hidden.
    switch (type) {
    case DnsServerType::plain: m_address->setPlaceholderText(QStringLiteral("1.1.1.1:53,8.8.8.8:53")); break;
    case DnsServerType::doh: m_address->setPlaceholderText(QStringLiteral("https://1.1.1.1/dns-query")); break;
    case DnsServerType::tls: m_address->setPlaceholderText(QStringLiteral("1.1.1.1:853,8.8.8.8:853")); break;
    case DnsServerType::quic: m_address->setPlaceholderText(QStringLiteral("1.1.1.1:853")); break;
    case DnsServerType::fake: break;
    }
    // A message of another kind's check no longer applies.
    showError(m_addressError, {});
    showError(m_poolsError, {});
}

std::optional<zuel::DnsServerConfig> DnsServerForm::buildConfig()
{
    // The config is built before the errors are shown, so that the messages belong to this attempt
    // and not to an earlier one.
    std::optional<zuel::DnsServerConfig> config = m_state.buildConfig();
    showErrors();
    return config;
}

// Sets the four messages on each attempt; an empty text clears what an earlier attempt left.
void DnsServerForm::showErrors()
{
    const DnsServerFormErrors& errors = m_state.errors();
    showError(m_nameError, errors.name);
    showError(m_poolsError, errors.pools);
    showError(m_addressError, errors.address);
    showError(m_clientIpError, errors.clientIp);
}

}  // namespace kaliro::routing
