#pragma once

#include "app/routing/control/router_rule_form_model.h"
#include "app/store/dao/database_managers.h"

#include <QAbstractListModel>

#include <functional>

namespace kaliro::routing {

// The entries of one rule form picker as a list model: one row each, no widget per
// entry, so a picker of 10,000 nodes opens at once.
class RulePickerModel : public QAbstractListModel {
public:
    RulePickerModel(std::function<int()> count, std::function<QString(int)> label, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // After the form's rows arrived.
    void reset();

private:
    std::function<int()> m_count;
    std::function<QString(int)> m_label;
};

// The node picker's entries, named by nodeName, "直连" first; the selector picker's,
// by name, "代理" first. Both read the form, which must outlive them.
RulePickerModel* nodePickerModel(const RouterRuleFormModel& form, QObject* parent);
RulePickerModel* selectorPickerModel(const RouterRuleFormModel& form, QObject* parent);

// One read of all nodes and one of all selectors, handed to the form as each arrives
// (in either order); nothing is handed once `context` is gone, and a failed read
// leaves the picker with its first entry only.
void loadRulePickers(RouterRuleFormModel& form, const store::DatabaseManagers& managers, QObject* context);

}  // namespace kaliro::routing
