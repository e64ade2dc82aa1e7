/*
 * Lets the user edit one DNS rule, with the form state as the single source of what is shown.
 * Widgets pass input to the state or write into its rule, the state calls its changed callback,
 * and redraw() copies the state back into the picker, the error labels, the counter and the domain
 * panel. The stored servers are requested last, once the callback and the widgets it touches
 * exist.
 */
#include "app/routing/views/dns/dns_rule_form.h"

#include "app/base/localization.h"
#include "app/base/views/labeled_divider.h"
#include "app/routing/views/conditions/domain_condition_editor.h"
#include "app/routing/views/dns/dns_type_condition.h"
#include "app/routing/views/rule_form/condition_panel.h"
#include "app/routing/views/rule_form/form_labels.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kaliro::routing {

DnsRuleForm::DnsRuleForm(const std::optional<zuel::DnsRuleConfig>& rule, const store::DatabaseManagers& managers, QWidget* parent)
    : QWidget(parent), m_state(new DnsRuleFormState(rule, this))
{
    setObjectName(QStringLiteral("dnsRuleForm"));
    setMinimumWidth(400);
    QVBoxLayout* column = scrollingFormColumn(this);
    QWidget* content = column->parentWidget();

    column->addWidget(plainLabel(tr2(QStringLiteral("Rule Name"), QStringLiteral("规则名称")), "secondary", content));
    m_name = new QLineEdit(m_state->ruleName, content);
    m_name->setObjectName(QStringLiteral("dnsRuleNameField"));
    // The text goes straight into the state, and redraw() leaves this field alone, so typing does
    // not disturb the cursor.
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& text) { m_state->ruleName = text; });
    column->addWidget(m_name);
    m_nameError = errorLabel(content);
    column->addWidget(m_nameError);

    column->addWidget(plainLabel(tr2(QStringLiteral("DNS Server"), QStringLiteral("DNS服务器")), "secondary", content));
    m_servers = new QComboBox(content);
    m_servers->setObjectName(QStringLiteral("dnsServerPicker"));
    // The picker's width follows a fixed count of 20 characters, so a long server name does not
    // widen the form.
    m_servers->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_servers->setMinimumContentsLength(20);
    // The entry number is also the server's position in offeredServers(), because redraw() adds
    // the items in that order.
    connect(m_servers, &QComboBox::activated, this, [this](int entry) { m_state->chooseServer(entry); });
    column->addWidget(m_servers);
    m_serverError = errorLabel(content);
    column->addWidget(m_serverError);

    column->addWidget(new LabeledDivider(tr2(QStringLiteral("Condition"), QStringLiteral("条件")), content));
    column->addWidget(plainLabel(tr2(QStringLiteral("When all conditions match or there is no condition enabled, a dns rule matches."),
                                     QStringLiteral("当所有条件成立或该规则没有任何条件启用时，规则匹配。")),
                                 "secondary", content));
    m_counter = plainLabel({}, "secondary", content);
    m_counter->setObjectName(QStringLiteral("enabledConditions"));
    column->addWidget(m_counter);

    // Both condition editors work on the state's own rule and just report that it changed; the
    // state then updates its flags from it.
    const auto refresh = [this] { m_state->updateConditionFlags(); };
    m_types = new DnsTypeCondition(m_state->rule(), refresh, content);
    column->addWidget(m_types, 0, Qt::AlignLeft);
    m_domainPanel = new ConditionPanel(
        tr2(QStringLiteral("Domain"), QStringLiteral("域名")), new DomainConditionEditor(nullptr, &m_state->rule(), managers, refresh),
        [this] { m_state->toggleDomainPanel(); }, content);
    m_domainPanel->setObjectName(QStringLiteral("dnsDomainPanel"));
    column->addWidget(m_domainPanel);
    column->addStretch(1);

    m_state->changed = [this] { redraw(); };
    m_state->loadServers(managers);
    redraw();
}

// The state object still exists after this body has run, so the callback is cleared to keep a late
// change from calling redraw() on a form being destroyed.
DnsRuleForm::~DnsRuleForm() { m_state->changed = nullptr; }

void DnsRuleForm::redraw()
{
    const QList<store::DnsServer>& servers = m_state->offeredServers();
    {
        const QSignalBlocker blocker(m_servers);
        // m_offered starts at -1, so the first redraw fills the picker even for an empty list.
        // Later the items are rebuilt when the count differs, for example when 2 entries become 5.
        if (m_offered != servers.size()) {
            m_servers->clear();
            for (const store::DnsServer& server : servers)
                m_servers->addItem(server.name);
            m_offered = int(servers.size());
        }
        // With no server chosen the index is -1, which leaves the picker without a current entry.
        m_servers->setCurrentIndex(m_state->chosenServer().value_or(-1));
    }
    showError(m_nameError, m_state->nameError());
    showError(m_serverError, m_state->serverError());
    // 0, 1 or 2: the same digits in both languages.
    m_counter->setText(tr2(QStringLiteral("Enabled conditions: "), QStringLiteral("已启用的条件: ")) +
                       QString::number(m_state->enabledConditionCount()));
    m_domainPanel->setOpen(m_state->isDomainPanelOpen());
    m_domainPanel->setHighlighted(m_state->hasDomainCondition());
}

}  // namespace kaliro::routing
