#pragma once

#include "app/base/views/result_form.h"
#include "app/routing/control/router_rule_form_model.h"
#include "app/store/dao/database_managers.h"

#include <QWidget>

#include <array>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kaliro {
class ChoiceChip;
class ToggleSwitch;
}  // namespace kaliro

namespace kaliro::routing {

class ConditionPanel;
class InboundConditionEditor;
class RulePickerModel;

// The form of one router rule (none: a new rule) over RouterRuleFormModel: name,
// action chips, the node or selector picker (list models filled by one read each per
// opening), Match All, and, unless it is on, Fake IP, networks and the four condition
// panels. Its result is the finished rule; checks run only at Save.
class RouterRuleForm : public QWidget, public ResultForm<zuel::RuleConfig> {
public:
    RouterRuleForm(const std::optional<zuel::RuleConfig>& rule, const store::DatabaseManagers& managers, QWidget* parent = nullptr);
    ~RouterRuleForm() override;

    std::optional<zuel::RuleConfig> buildResult() override;
    const RouterRuleFormModel& model() const { return m_model; }

private:
    QWidget* buildConditions(const store::DatabaseManagers& managers);
    void redraw();

    RouterRuleFormModel m_model;
    QLineEdit* m_name;
    QLabel* m_nameError;
    std::array<ChoiceChip*, 3> m_actions{};
    QWidget* m_nodePicker;
    QComboBox* m_nodes;
    QLabel* m_nodeError;
    RulePickerModel* m_nodeEntries;
    QWidget* m_selectorPicker;
    QComboBox* m_selectors;
    QLabel* m_selectorError;
    RulePickerModel* m_selectorEntries;
    ToggleSwitch* m_matchAll;
    QWidget* m_conditions;
    QCheckBox* m_fakeIp;
    QPushButton* m_tcp;
    QPushButton* m_udp;
    InboundConditionEditor* m_inbound = nullptr;
    std::array<ConditionPanel*, 4> m_panels{};
    std::array<QWidget*, 4> m_editors{};
};

}  // namespace kaliro::routing
