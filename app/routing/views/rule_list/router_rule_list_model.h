#pragma once

#include "zuel/router.pb.h"

#include <QAbstractListModel>

namespace kaliro::routing {

class NodeNameLookup;

// The rules of one custom mode as list rows; the delegate paints each from the rule
// itself, so the list holds no widget per row.
class RouterRuleListModel : public QAbstractListModel {
    Q_OBJECT
public:
    RouterRuleListModel(NodeNameLookup& nodes, QObject* parent = nullptr);

    // Shows these rules (kept by the caller, which resets through this again after a
    // change); the node names they point to are read in one go.
    void setRules(const zuel::RouterConfig* config);
    const zuel::RuleConfig& rule(int row) const { return m_config->rules(row); }
    // The chip's text: the node's name once it has arrived.
    QString nodeName(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    NodeNameLookup& m_nodes;
    const zuel::RouterConfig* m_config = nullptr;
};

}  // namespace kaliro::routing
