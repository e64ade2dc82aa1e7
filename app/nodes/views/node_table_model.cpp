/*
 * Holds the table's rows and columns and tells the views how each new input differs from the last.
 * setInputs edits the held list by removing, reordering and inserting until its ids match the new
 * ones, then swaps in the new rows and signals those that look different. Rows are matched by id,
 * so an id may occur only once in a list. Views may read the model during any of these signals, so
 * list and announcements have to stay in step throughout.
 */
#include "app/nodes/views/node_table_model.h"

#include "app/nodes/node_list/node_labels.h"
#include "app/nodes/views/column_layout.h"
#include "app/nodes/views/node_cell_text.h"
#include "app/store/dao/node_values.h"
#include "app/store/row_values.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace kaliro::nodes {
namespace {

// An equal pointer settles it without comparing contents. The mark and the test flags are compared
// by name, so a change in them repaints the row whatever the node's own == covers.
bool sameRow(const NodeRow& a, const NodeRow& b)
{
    return a == b || (*a == *b && a->marked == b->marked && a->speedTesting == b->speedTesting &&
                      a->latencyTesting == b->latencyTesting);
}

// Depends on its arguments alone, so signalChanged can ask it about old and new inputs alike. An
// id of 0 means no node is in use and matches none.
bool markerOf(const NodeTableInputs& inputs, const store::OutboundHandler& node)
{
    const bool inUse = inputs.inUseNodeId != 0 && node.id == inputs.inUseNodeId;
    return showRowMarker(inUse, inputs.showActive, inputs.selectorMode, node.selected, inputs.windowWidth);
}

QSet<qint64> idsOf(const NodeRows& rows)
{
    QSet<qint64> ids;
    ids.reserve(rows.size());
    for (const NodeRow& r : rows)
        ids.insert(r->id);
    return ids;
}

// Both lists hold the same ids in the same order: only row contents can differ.
bool sameIds(const NodeRows& a, const NodeRows& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](const NodeRow& x, const NodeRow& y) { return x->id == y->id; });
}

// `failureShown`: the cell tells that the row's last latency test failed.
QString cellText(Col column, const store::OutboundHandler& node, bool failureShown)
{
    if (failureShown)
        return latencyFailedText();
    switch (column) {
    case Col::remark:
    case Col::remarkProtocol: return nodeName(node);
    case Col::address: return nodeAddressText(node);
    case Col::protocol: return protocolLabel(node);
    case Col::sni: return store::nodeSni(node.config);
    // Blank while the test runs, as the cell then shows a spinner instead of the old result.
    case Col::speed: return node.speedTesting ? QString() : speedResult(node).whole();
    case Col::ping: return node.latencyTesting ? QString() : pingResult(node).whole();
    case Col::countryIcon: return node.countryCode.toUpper();
    // Drawn as a box, a mark or a switch; having no text, they get no tooltip either.
    case Col::select:
    case Col::usable:
    case Col::active:
        return {};
    }
    return {};
}

}  // namespace

void NodeTableModel::setInputs(NodeTableInputs next)
{
    // Existing indexes mean nothing under other columns, so everything is replaced inside one
    // reset. The count is renewed before endResetModel because views read the model again at once.
    if (next.columns != m_inputs.columns) {
        beginResetModel();
        m_inputs = std::move(next);
        countTesting();
        endResetModel();
        return;
    }
    // A test result or a mark changes rows in place; the id diff is skipped then.
    if (!sameIds(m_inputs.rows, next.rows)) {
        // The order matters: removal leaves only ids that both lists share, so reordering is a
        // pure permutation and each insertion lands at its final row. From 1, 2, 3, 4 to 4, 5, 2
        // the list goes through 2, 4 and 4, 2 to 4, 5, 2.
        removeMissing(next.rows);
        reorderCommon(next.rows);
        insertNew(next.rows);
    }
    // Row for row, the list now holds the ids of `next`: the kept rows with their
    // previous values, the inserted ones with their new values.
    const NodeRows before = std::exchange(m_inputs.rows, {});
    NodeTableInputs previous = std::exchange(m_inputs, std::move(next));
    previous.rows.clear();
    // Counted before the signals go out, so a slot on dataChanged that asks anyTesting gets the
    // new answer.
    countTesting();
    signalChanged(before, previous);
}

void NodeTableModel::removeMissing(const NodeRows& next)
{
    const QSet<qint64> kept = idsOf(next);
    NodeRows& rows = m_inputs.rows;
    // Goes from the end so that a removal doesn't shift rows still to be checked. Neighbours go as
    // one range: if only the first of four rows is kept, rows 1 to 3 leave in one step.
    for (qsizetype last = rows.size() - 1; last >= 0;) {
        if (kept.contains(rows[last]->id)) {
            --last;
            continue;
        }
        qsizetype first = last;
        while (first > 0 && !kept.contains(rows[first - 1]->id))
            --first;
        beginRemoveRows({}, static_cast<int>(first), static_cast<int>(last));
        rows.remove(first, last - first + 1);
        endRemoveRows();
        last = first - 1;
    }
}

// Needs removeMissing first: each held id then occurs in `next`, so `reordered` is as long as
// `rows` and can be compared index by index.
void NodeTableModel::reorderCommon(const NodeRows& next)
{
    NodeRows& rows = m_inputs.rows;
    QHash<qint64, int> oldRow;
    oldRow.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i)
        oldRow.insert(rows[i]->id, i);
    NodeRows reordered;
    reordered.reserve(rows.size());
    // Takes the order from `next` but keeps the old row objects, which signalChanged later
    // compares with the new ones. Ids not held yet are left to insertNew.
    for (const NodeRow& r : next) {
        const auto it = oldRow.constFind(r->id);
        if (it != oldRow.constEnd())
            reordered.append(rows[*it]);
    }
    bool moved = false;
    // Both lists hold the same pointers, so comparing pointers is enough to find a move.
    for (int i = 0; i < rows.size() && !moved; ++i)
        moved = reordered[i] != rows[i];
    if (!moved)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QHash<qint64, int> newRow;
    newRow.reserve(reordered.size());
    for (int i = 0; i < reordered.size(); ++i)
        newRow.insert(reordered[i]->id, i);
    // Read after layoutAboutToBeChanged, since views may create persistent indexes in response to
    // it. Each one follows its node's id: when 7, 8, 9 becomes 9, 7, 8, an index on row 0 goes to
    // row 1. The old rows are still needed for this, so they are replaced only afterwards.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from)
        to.append(index.isValid() ? createIndex(newRow.value(rows[index.row()]->id), index.column()) : QModelIndex());
    rows = std::move(reordered);
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Relies on the kept rows already standing in the order of `next`. Walking forward, everything
// before i is then in place, so i is also the row to insert at: 4, 2 becomes 4, 5, 6, 2 by one
// insertion of rows 1 to 2.
void NodeTableModel::insertNew(const NodeRows& next)
{
    NodeRows& rows = m_inputs.rows;
    const QSet<qint64> present = idsOf(rows);
    for (qsizetype i = 0; i < next.size();) {
        if (present.contains(next[i]->id)) {
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < next.size() && !present.contains(next[end]->id))
            ++end;
        beginInsertRows({}, static_cast<int>(i), static_cast<int>(end - 1));
        // Null rows open the gap in one shift and are overwritten before endInsertRows, when views
        // start reading them.
        rows.insert(i, end - i, NodeRow());
        std::copy(next.begin() + i, next.begin() + end, rows.begin() + i);
        endInsertRows();
        i = end;
    }
}

void NodeTableModel::signalChanged(const NodeRows& before, const NodeTableInputs& previous)
{
    const NodeRows& rows = m_inputs.rows;
    const int lastColumn = static_cast<int>(m_inputs.columns.size()) - 1;
    if (lastColumn < 0)
        return;
    // Marker and failure word also depend on inputs outside the row: when the node in use changes,
    // a row with the same content may have to be repainted.
    const auto changed = [&](int i) {
        return !sameRow(before[i], rows[i]) || markerOf(previous, *before[i]) != markerOf(m_inputs, *rows[i]) ||
               previous.latencyFailedIds.contains(before[i]->id) != m_inputs.latencyFailedIds.contains(rows[i]->id);
    };
    // Neighbouring changed rows go out as one range.
    for (int i = 0; i < rows.size();) {
        if (!changed(i)) {
            ++i;
            continue;
        }
        int end = i + 1;
        while (end < rows.size() && changed(end))
            ++end;
        // Covers the full width, as changes aren't tracked per column. Changed rows 2, 3 and 6
        // give two signals, 2 to 3 and 6 alone.
        emit dataChanged(index(i, 0), index(end - 1, lastColumn));
        i = end;
    }
}

void NodeTableModel::countTesting()
{
    // A row with both tests running counts once.
    m_testingRows = static_cast<int>(std::count_if(m_inputs.rows.begin(), m_inputs.rows.end(),
                                                   [](const NodeRow& r) { return r->latencyTesting || r->speedTesting; }));
}

bool NodeTableModel::inUse(int row) const
{
    return m_inputs.inUseNodeId != 0 && rowAt(row)->id == m_inputs.inUseNodeId;
}

bool NodeTableModel::showsMarker(int row) const
{
    return markerOf(m_inputs, *rowAt(row));
}

// A running test hides the failure, and so does an ok other than 0, even if the id is still
// listed. Just one column is picked from the visible ones, so the word isn't repeated along the
// row.
bool NodeTableModel::showsLatencyFailure(int row, Col column) const
{
    const store::OutboundHandler& node = *rowAt(row);
    return !node.latencyTesting && node.ok == 0 && m_inputs.latencyFailedIds.contains(node.id) &&
           latencyFailureColumn(m_inputs.columns) == column;
}

int NodeTableModel::rowCount(const QModelIndex& parent) const
{
    // A table's cells have no children; without this each cell would seem to contain the whole
    // table again.
    return parent.isValid() ? 0 : static_cast<int>(m_inputs.rows.size());
}

int NodeTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_inputs.columns.size());
}

QVariant NodeTableModel::data(const QModelIndex& index, int role) const
{
    // Turns away indexes out of range or from another model, so the lookups below stay within the
    // lists.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const store::OutboundHandler& node = *rowAt(index.row());
    const Col column = columnAt(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return cellText(column, node, showsLatencyFailure(index.row(), column));
    case Qt::ToolTipRole: {
        // Long names are elided in the cell; the tooltip shows them whole.
        const QString text = cellText(column, node, showsLatencyFailure(index.row(), column));
        // An invalid variant rather than an empty string means there is no tooltip.
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    case Qt::CheckStateRole:
        if (column == Col::select)
            return node.marked ? Qt::Checked : Qt::Unchecked;
        if (column == Col::active)
            return node.selected ? Qt::Checked : Qt::Unchecked;
        // No value instead of Unchecked, because views take a valid check state as a sign that the
        // cell has a check box.
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags NodeTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const Col column = columnAt(index.column());
    // The flag only marks the cell as one that can be toggled. The model doesn't override setData;
    // the states change through setInputs.
    if (column == Col::select || column == Col::active)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

}  // namespace kaliro::nodes
