#pragma once

#include "app/base/preference_enums.h"
#include "app/nodes/node_list/node_list_state.h"

#include <QAbstractTableModel>
#include <QSet>
#include <QList>

#include <optional>

namespace kaliro::nodes {

// Everything the table shows: the rows in order, the visible columns, the node in
// use (0: none, already judged by connection and selector mode) and what decides the
// left-edge marker of a manually chosen node.
struct NodeTableInputs {
    NodeRows rows{};
    QList<Col> columns{};
    qint64 inUseNodeId = 0;
    bool showActive = true;
    ProxySelectorMode selectorMode = ProxySelectorMode::manual;
    std::optional<double> windowWidth{};
    // Rows whose last latency test ended in an error (NodeListState::latencyFailedIds).
    QSet<qint64> latencyFailedIds{};
};

// The node table as a model: one row per node, one column per visible column. A new
// input reaches the views as the difference to the last, keyed by node id: rows
// removed and inserted as ranges, a reorder as one layout change, changed rows as
// dataChanged of their own; only a change of the columns resets the model, so
// selection, scroll position and the views' per-row state survive updates.
class NodeTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setInputs(NodeTableInputs inputs);
    const NodeTableInputs& inputs() const { return m_inputs; }

    const NodeRow& rowAt(int row) const { return m_inputs.rows.at(row); }
    Col columnAt(int column) const { return m_inputs.columns.at(column); }
    bool inUse(int row) const;
    bool showsMarker(int row) const;
    // The cell says that the row's last latency test failed.
    bool showsLatencyFailure(int row, Col column) const;
    // Some row has a test running: its cells show a spinner.
    bool anyTesting() const { return m_testingRows > 0; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void removeMissing(const NodeRows& next);
    void reorderCommon(const NodeRows& next);
    void insertNew(const NodeRows& next);
    void signalChanged(const NodeRows& before, const NodeTableInputs& previous);
    void countTesting();

    NodeTableInputs m_inputs;
    int m_testingRows = 0;
};

}  // namespace kaliro::nodes
