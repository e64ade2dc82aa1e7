/*
 * Passes one set of inputs after another to NodeTableModel::setInputs and checks which signals its
 * views receive and what the cells return afterwards. The model compares the new inputs with those
 * it holds, so a test sets a starting state first and then measures the second call. Rows are
 * shared objects: an edit is expressed by a changed copy in a new list, not by writing to a row
 * the model already has. Qt's model tester runs beside some of the tests and aborts on a breach of
 * the item model rules.
 */
#include "app/nodes/views/node_table_model.h"
#include "app/nodes/views/tests/node_views_fixture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kaliro::nodes {
namespace {

using testing::changed;
using testing::nodeRow;

// Tests address cells by position in this list: namesOf reads the remark at 1, and the persistent
// index below uses 2. Reordering it breaks them.
const QList<Col> kColumns{Col::countryIcon, Col::remark, Col::usable, Col::ping};

// What the model told its views during one update.
struct Signals {
    // The spies count from construction on, so create this after the first setInputs; otherwise
    // the signals of the initial fill are counted too.
    explicit Signals(NodeTableModel& m)
        : reset(&m, &QAbstractItemModel::modelReset),
          layout(&m, &QAbstractItemModel::layoutChanged),
          removed(&m, &QAbstractItemModel::rowsRemoved),
          inserted(&m, &QAbstractItemModel::rowsInserted),
          data(&m, &QAbstractItemModel::dataChanged)
    {
    }
    // Reduces each recorded call to its first and last row, in the order of emission. dataChanged
    // carries two indexes as arguments 0 and 1, while the insert and remove signals carry the
    // parent first and the row numbers as 1 and 2.
    static QList<QPair<int, int>> ranges(const QSignalSpy& spy, bool indexes)
    {
        QList<QPair<int, int>> out;
        for (const QList<QVariant>& call : spy) {
            if (indexes)
                out.append({call[0].toModelIndex().row(), call[1].toModelIndex().row()});
            else
                out.append({call[1].toInt(), call[2].toInt()});
        }
        return out;
    }
    QSignalSpy reset, layout, removed, inserted, data;
};

QStringList namesOf(const NodeTableModel& model)
{
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r)
        out << model.index(r, 1).data().toString();
    return out;
}

TEST(NodeTableModel, ReportsEachChangeAsTheLeastSignal)
{
    const NodeRow a = nodeRow(1, "a"), b = nodeRow(2, "b"), c = nodeRow(3, "c"), d = nodeRow(4, "d"), e = nodeRow(5, "e");
    const NodeRow bTested = changed(b, [](store::OutboundHandler& n) { n.ok = 1, n.ping = 80; });
    const NodeRow cMarked = changed(c, [](store::OutboundHandler& n) { n.marked = true; });
    // Equal content in a new object: it must cause no repaint, yet the model has to take over the
    // new object.
    const NodeRow bCopy = changed(b, [](store::OutboundHandler&) {});
    using Ranges = QList<QPair<int, int>>;
    // Ranges are in row numbers valid at the moment of the signal. Removals run from the bottom
    // up, so {2, 2} before {0, 0} needs no correction for shifted rows. In the combined case a, b,
    // c, d loses d at 3 and b at 1, gains e at 0 to become e, a, c, and one layout change then
    // gives e, c, a. A different column set is the one case that resets the model.
    const struct {
        const char* name;
        NodeRows rows;
        QList<Col> columns;
        qint64 inUse;
        bool reset;
        int layouts;
        Ranges removed, inserted, data;
        QStringList after;
    } cases[] = {
        {"row changed", {a, bTested, c, d}, kColumns, 0, false, 0, {}, {}, {{1, 1}}, {"a", "b", "c", "d"}},
        {"mark changed", {a, b, cMarked, d}, kColumns, 0, false, 0, {}, {}, {{2, 2}}, {"a", "b", "c", "d"}},
        {"same content, new row objects", {a, bCopy, c, d}, kColumns, 0, false, 0, {}, {}, {}, {"a", "b", "c", "d"}},
        {"reorder", {d, c, b, a}, kColumns, 0, false, 1, {}, {}, {}, {"d", "c", "b", "a"}},
        {"removals", {a, d}, kColumns, 0, false, 0, {{1, 2}}, {}, {}, {"a", "d"}},
        {"removals apart", {b, d}, kColumns, 0, false, 0, {{2, 2}, {0, 0}}, {}, {}, {"b", "d"}},
        {"append", {a, b, c, d, e}, kColumns, 0, false, 0, {}, {{4, 4}}, {}, {"a", "b", "c", "d", "e"}},
        {"insert in between", {a, e, b, c, d}, kColumns, 0, false, 0, {}, {{1, 1}}, {}, {"a", "e", "b", "c", "d"}},
        {"remove, insert and move at once", {e, c, a}, kColumns, 0, false, 1, {{3, 3}, {1, 1}}, {{0, 0}}, {}, {"e", "c", "a"}},
        {"in-use node", {a, b, c, d}, kColumns, 3, false, 0, {}, {}, {{2, 2}}, {"a", "b", "c", "d"}},
        {"columns", {a, b, c, d}, {Col::countryIcon, Col::remark}, 0, true, 0, {}, {}, {}, {"a", "b", "c", "d"}},
    };
    // A new model for each case keeps the starting rows at a, b, c, d.
    for (const auto& t : cases) {
        NodeTableModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setInputs({{a, b, c, d}, kColumns});
        Signals spy(model);
        NodeTableInputs next{t.rows, t.columns, t.inUse};
        // With showActive on, just the node in use can carry a marker. Id 3 is c, so the in-use
        // case repaints row 2 and nothing else.
        next.showActive = true;
        model.setInputs(next);
        EXPECT_EQ(spy.reset.size(), t.reset ? 1 : 0) << t.name;
        EXPECT_EQ(spy.layout.size(), t.layouts) << t.name;
        EXPECT_EQ(Signals::ranges(spy.removed, false), t.removed) << t.name;
        EXPECT_EQ(Signals::ranges(spy.inserted, false), t.inserted) << t.name;
        EXPECT_EQ(Signals::ranges(spy.data, true), t.data) << t.name;
        EXPECT_EQ(namesOf(model), t.after) << t.name;
        // The model holds the new row objects.
        for (int r = 0; r < t.rows.size(); ++r)
            EXPECT_EQ(model.rowAt(r), t.rows[r]) << t.name;
    }
}

TEST(NodeTableModel, KeepsPersistentIndexesOnTheirNodesAcrossAReorder)
{
    const NodeRow a = nodeRow(1, "a"), b = nodeRow(2, "b"), c = nodeRow(3, "c");
    NodeTableModel model;
    model.setInputs({{a, b, c}, kColumns});
    // Views keep selection and current cell in persistent indexes, so a reorder has to move them
    // with their node: b goes from row 1 to row 2 and the column stays.
    const QPersistentModelIndex onB = model.index(1, 2);
    model.setInputs({{c, a, b}, kColumns});
    EXPECT_EQ(onB.row(), 2);
    EXPECT_EQ(onB.column(), 2);
    // Removing b must invalidate the index rather than leave it pointing at whichever row takes
    // its place.
    model.setInputs({{c, a}, kColumns});
    EXPECT_FALSE(onB.isValid());
}

TEST(NodeTableModel, ShowsCellTextsTooltipsAndTestsInProgress)
{
    const NodeRow tested = nodeRow(1, "a rather long node name that needs a tooltip", "US", 1, 85);
    NodeTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setInputs({{tested}, {Col::select, Col::countryIcon, Col::remark, Col::address, Col::ping}});
    EXPECT_EQ(model.index(0, 2).data(Qt::ToolTipRole).toString(), QStringLiteral("a rather long node name that needs a tooltip"));
    // The fixture derives the last part of the address from the id: 1 % 250 + 1 is 2.
    EXPECT_EQ(model.index(0, 3).data().toString(), QStringLiteral("127.0.0.2:443"));
    EXPECT_EQ(model.index(0, 4).data().toString(), QStringLiteral("85 ms"));
    EXPECT_EQ(model.index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_FALSE(model.anyTesting());
    // The earlier result of 85 stays stored in the row, but the latency cell is empty while the
    // test runs.
    const NodeRow testing = changed(tested, [](store::OutboundHandler& n) { n.latencyTesting = true, n.marked = true; });
    model.setInputs({{testing}, model.inputs().columns});
    EXPECT_TRUE(model.anyTesting());
    EXPECT_EQ(model.index(0, 4).data().toString(), QString());
    EXPECT_EQ(model.index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);

    // A test that ended in an error: stored as untested, told apart by the list.
    const NodeRow failed = changed(testing, [](store::OutboundHandler& n) { n.latencyTesting = false, n.ok = 0, n.ping = 0; });
    model.setInputs({{failed}, model.inputs().columns});
    EXPECT_EQ(model.index(0, 4).data().toString(), QString()) << "untested";
    Signals spies(model);
    // The row object and the columns are the same as before; the list of failed ids at the end now
    // names node 1. That alone has to turn the empty cell into "Failed" and repaint the row, since
    // ok is 0 for untested and failed nodes alike.
    model.setInputs({{failed}, model.inputs().columns, 0, true, ProxySelectorMode::manual, std::nullopt, {1}});
    EXPECT_EQ(model.index(0, 4).data().toString(), QStringLiteral("Failed"));
    EXPECT_EQ(spies.data.count(), 1) << "the failure alone repaints the row";
}

TEST(NodeTableModel, MarksTheManuallyChosenNodeOnNarrowWindowsOnly)
{
    const NodeRow chosen = changed(nodeRow(1, "a"), [](store::OutboundHandler& n) { n.selected = true; });
    NodeTableModel model;
    // Width 599 in manual mode without the active column: the marker is then the row's sign of
    // being chosen.
    NodeTableInputs narrow{{chosen, nodeRow(2, "b")}, kColumns, 0, false, ProxySelectorMode::manual, 599};
    model.setInputs(narrow);
    EXPECT_TRUE(model.showsMarker(0));
    EXPECT_FALSE(model.showsMarker(1));
    QSignalSpy data(&model, &QAbstractItemModel::dataChanged);
    NodeTableInputs wide = narrow;
    // Crossing to 600 takes the marker from row 0. Row 1 had none before or after, so one signal
    // covering row 0 is expected. The column list is deliberately left alone, as changing it would
    // reset the model.
    wide.windowWidth = 600;
    model.setInputs(wide);
    EXPECT_FALSE(model.showsMarker(0));
    ASSERT_EQ(data.size(), 1);
    EXPECT_EQ(data[0][0].toModelIndex().row(), 0);
    EXPECT_EQ(data[0][1].toModelIndex().row(), 0);
}

}  // namespace
}  // namespace kaliro::nodes
