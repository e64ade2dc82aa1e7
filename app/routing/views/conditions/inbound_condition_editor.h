#pragma once

#include "app/routing/views/conditions/condition_editor_base.h"
#include "zuel/router.pb.h"

class QLineEdit;

namespace kaliro::routing {

// The inbound tags of a rule: a chip per tag and a field to add one (any non-empty text).
class InboundConditionEditor : public ConditionEditorBase {
public:
    InboundConditionEditor(zuel::RuleConfig& rule, std::function<void()> onChanged, QWidget* parent = nullptr);

    // The field's check when the rule form saves: a tag typed and not added yet is
    // handed over (and the field emptied), so it is part of the saved rule.
    QString takePendingTag();

private:
    void fillChips() override;
    void add();

    zuel::RuleConfig& m_rule;
    QWidget* m_chips;
    QLineEdit* m_field;
};

}  // namespace kaliro::routing
