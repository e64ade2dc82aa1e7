/*
 * Turns a borrowed rule config into list rows and keeps their node names fresh. setRules swaps the
 * config inside a model reset, then requests the names of the outbound tags. When names arrive,
 * all rows are reported as changed, so a view asks nodeName again.
 */
#include "app/routing/views/rule_list/router_rule_list_model.h"

#include "app/routing/control/node_name_lookup.h"

namespace kaliro::routing {

RouterRuleListModel::RouterRuleListModel(NodeNameLookup& nodes, QObject* parent) : QAbstractListModel(parent), m_nodes(nodes)
{
    connect(&m_nodes, &NodeNameLookup::namesArrived, this, [this] {
        // With no rows, index(0) would be invalid, so there is nothing to report.
        if (rowCount() > 0)
            emit dataChanged(index(0), index(rowCount() - 1));
    });
}

void RouterRuleListModel::setRules(const zuel::RouterConfig* config)
{
    beginResetModel();
    m_config = config;
    endResetModel();
    if (!m_config)
        return;
    QStringList tags;
    for (const zuel::RuleConfig& rule : m_config->rules())
        if (!rule.outboundtag().empty())
            tags << QString::fromStdString(rule.outboundtag());
    // Requested only after the reset has ended, so an arriving name meets the new rows.
    m_nodes.request(tags);
}

QString RouterRuleListModel::nodeName(int row) const { return m_nodes.name(QString::fromStdString(rule(row).outboundtag())); }

int RouterRuleListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() || !m_config ? 0 : m_config->rules_size(); }

QVariant RouterRuleListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return QString::fromStdString(rule(index.row()).rulename());
    return {};
}

}  // namespace kaliro::routing
