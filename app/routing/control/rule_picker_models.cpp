/*
 * Presents the rule form's node and selector choices as list models and fills the form from the
 * store. The models keep no rows: they ask the form for the count and label whenever a view asks
 * them. Rows loaded by loadRulePickers therefore go to the form alone, and a model needs reset()
 * afterwards for its views to notice.
 */
#include "app/routing/control/rule_picker_models.h"

#include "app/base/app_logger.h"
#include "app/base/futures.h"
#include "app/nodes/node_list/node_labels.h"

namespace kaliro::routing {

RulePickerModel::RulePickerModel(std::function<int()> count, std::function<QString(int)> label, QObject* parent)
    : QAbstractListModel(parent), m_count(std::move(count)), m_label(std::move(label))
{}

// A flat list: rows exist only under the invalid root index.
int RulePickerModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_count(); }

QVariant RulePickerModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    return m_label(index.row());
}

// Nothing happens between the two calls because the data lives in the form and has already
// changed; the pair makes attached views query the count and labels again.
void RulePickerModel::reset()
{
    beginResetModel();
    endResetModel();
}

RulePickerModel* nodePickerModel(const RouterRuleFormModel& form, QObject* parent)
{
    return new RulePickerModel([&form] { return form.nodeEntryCount(); }, [&form](int row) { return nodes::nodeName(form.nodeEntry(row)); },
                               parent);
}

RulePickerModel* selectorPickerModel(const RouterRuleFormModel& form, QObject* parent)
{
    return new RulePickerModel([&form] { return form.selectorEntryCount(); }, [&form](int row) { return form.selectorEntry(row).name; },
                               parent);
}

// The callbacks hold the form by reference and are tied to `context`, so the form must live at
// least as long as `context`. The reads are independent, and one failing does not hold back the
// other.
void loadRulePickers(RouterRuleFormModel& form, const store::DatabaseManagers& managers, QObject* context)
{
    whenFinished(managers.outboundHandlers().getAll(), context, [&form](Outcome<QList<store::OutboundHandler>> read) {
        if (read.ok())
            form.setNodes(std::move(*read.value));
        else
            appLogger().error(QStringLiteral("rule form nodes"), errorText(read.error));
    });
    whenFinished(managers.handlerSelectors().getAll(), context, [&form](Outcome<QList<store::HandlerSelector>> read) {
        if (read.ok())
            form.setSelectors(std::move(*read.value));
        else
            appLogger().error(QStringLiteral("rule form selectors"), errorText(read.error));
    });
}

}  // namespace kaliro::routing
