#pragma once

#include "app/routing/control/condition_lists.h"
#include "app/routing/views/conditions/condition_editor_base.h"
#include "app/store/dao/database_managers.h"

#include <memory>

namespace kaliro::routing {

class DomainSetChooser;

// The domain condition of a router rule, a DNS rule or both: the domains by type with
// a row to add one, then the domain set names with the set chooser.
class DomainConditionEditor : public ConditionEditorBase {
public:
    DomainConditionEditor(zuel::RuleConfig* rule, zuel::DnsRuleConfig* dnsRule, const store::DatabaseManagers& managers,
                          std::function<void()> onChanged, QWidget* parent = nullptr);
    ~DomainConditionEditor() override;

private:
    void fillChips() override;

    DomainConditionTarget m_target;
    QWidget* m_domains;
    QWidget* m_sets;
    std::unique_ptr<DomainSetChooser> m_chooser;
};

}  // namespace kaliro::routing
