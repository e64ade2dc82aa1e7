#pragma once

#include "app/routing/views/conditions/condition_editor_base.h"
#include "app/store/dao/database_managers.h"
#include "zuel/router.pb.h"

#include <memory>

class QLineEdit;

namespace kaliro::routing {

class SetMenuButton;

// The destination CIDRs and IP sets of a rule. A text that isValidCidr refuses stays
// in the field, without a message; an accepted one is stored with its prefix in
// decimal. The large and small IP sets are read once, when the editor is made.
class IpConditionEditor : public ConditionEditorBase {
public:
    IpConditionEditor(zuel::RuleConfig& rule, const store::DatabaseManagers& managers, std::function<void()> onChanged,
                      QWidget* parent = nullptr);
    ~IpConditionEditor() override;

private:
    void fillChips() override;
    void add();

    zuel::RuleConfig& m_rule;
    QWidget* m_cidrs;
    QWidget* m_sets;
    QLineEdit* m_field;
    std::unique_ptr<SetMenuButton> m_setButton;
};

}  // namespace kaliro::routing
