#pragma once

#include "app/base/views/result_form.h"
#include "app/routing/control/dns_rule_form_state.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;

namespace kaliro::routing {

class ConditionPanel;
class DnsTypeCondition;

// The form of one DNS rule (none: a new one) over DnsRuleFormState: the rule name, the
// DNS server menu (the defaults, then the stored servers once read), the enabled
// condition count, the query types and the domain condition's panel. Its result is
// the finished rule; checks run only at Save.
class DnsRuleForm : public QWidget, public ResultForm<zuel::DnsRuleConfig> {
public:
    DnsRuleForm(const std::optional<zuel::DnsRuleConfig>& rule, const store::DatabaseManagers& managers, QWidget* parent = nullptr);
    ~DnsRuleForm() override;

    std::optional<zuel::DnsRuleConfig> buildResult() override { return m_state->buildRule(); }
    DnsRuleFormState& state() const { return *m_state; }

private:
    void redraw();

    DnsRuleFormState* m_state;
    QLineEdit* m_name;
    QLabel* m_nameError;
    QComboBox* m_servers;
    QLabel* m_serverError;
    QLabel* m_counter;
    DnsTypeCondition* m_types;
    ConditionPanel* m_domainPanel;
    int m_offered = -1;
};

}  // namespace kaliro::routing
