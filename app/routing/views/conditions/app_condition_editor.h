#pragma once

#include "app/routing/views/conditions/condition_editor_base.h"
#include "app/store/dao/database_managers.h"
#include "zuel/router.pb.h"

#include <memory>

class QComboBox;
class QLineEdit;

namespace kaliro::routing {

class SetMenuButton;

// The application matchers and app sets of a rule: a row per matcher (value, type,
// delete), a type picker (kept after an add) and a field taken exactly as typed, the
// empty text too; the app sets' add button appears once their rows are read.
class AppConditionEditor : public ConditionEditorBase {
public:
    AppConditionEditor(zuel::RuleConfig& rule, const store::DatabaseManagers& managers, std::function<void()> onChanged,
                       QWidget* parent = nullptr);
    ~AppConditionEditor() override;

private:
    void fillChips() override;
    void add();

    zuel::RuleConfig& m_rule;
    QWidget* m_matchers;
    QWidget* m_sets;
    QComboBox* m_type;
    QLineEdit* m_field;
    std::unique_ptr<SetMenuButton> m_setButton;
};

}  // namespace kaliro::routing
