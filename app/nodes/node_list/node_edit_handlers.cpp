// The events of NodeListController that change stored nodes, and the manual node selection.
#include "app/nodes/node_list/node_list_controller.h"

#include "app/base/flow.h"
#include "app/base/localization.h"
#include "app/base/notifier.h"
#include "app/store/dao/node_values.h"

#include <QSet>

namespace kaliro::nodes {
namespace {

// The companion has only the selected column set, so updateNodes gets no other value to write. One
// is built per node id in the change lists below.
store::OutboundHandlersCompanion selectedValue(bool selected)
{
    store::OutboundHandlersCompanion c;
    c.selected = selected;
    return c;
}

// Reads the selection from the store across all groups. The shown rows can't answer this, because
// m_state.nodes holds just the group on screen.
QFuture<QList<store::OutboundHandler>> storedSelected(const store::OutboundHandlerDao& dao)
{
    store::NodeQuery query;
    query.selected = true;
    return dao.queryNodes(query);
}

}  // namespace

// The row is made from what insertNode hands back, not from e.node, so it carries what the store
// returned. The core is told and the area looked up only after the insert has succeeded. A failed
// insert changes nothing on screen and is logged.
void NodeListController::handle(const AddNodeEvent& e)
{
    flow(this, m_dao.insertNode(e.node))
        .then([this](const store::OutboundHandler& stored) {
            const NodeRow row = makeRow(stored);
            emitChanges({.nodes = sorted(m_state.nodes + NodeRows{row})});
            tellCore();
            findAreas(updateAreas({row}));
        })
        .onFailure([this](const std::exception_ptr& error) { logFailure(QStringLiteral("add a node"), error); });
}

// Reloads the shown group instead of appending rows, since the new nodes go into e.groupName,
// which need not be the group on screen. The steps are chained so that the core hears of the nodes
// after they are stored, and the area search starts from a fresh query.
void NodeListController::handle(const AddNodesEvent& e)
{
    flow(this, m_dao.insertNodesIntoGroup(e.nodes, e.groupName))
        .then([this] { return reload(); })
        .then([this] {
            tellCore();
            // The query names no group and no ids. Nodes stored earlier that also have ok 0 and no
            // country code are therefore looked up together with the new ones.
            store::NodeQuery untested;
            untested.ok = 0;
            untested.countryCode = QString();
            return m_dao.queryNodes(untested);
        })
        .then([this](const QList<store::OutboundHandler>& untested) { findAreas(updateAreas(rowsOf(untested))); })
        .onFailure([this](const std::exception_ptr& error) { logFailure(QStringLiteral("add nodes"), error); });
}

// The screen is changed first and the store second, so an edit shows without waiting for the
// write. A node outside the shown group has no row (index below 0); it is still written, and the
// core still told.
void NodeListController::handle(const UpdateNodeEvent& e)
{
    NodeRows rows = m_state.nodes;
    const qsizetype i = indexOfNode(rows, e.node.id);
    if (i >= 0) {
        rows[i] = makeRow(e.node);
        emitChanges({.nodes = sorted(std::move(rows))});
    }
    // The edited node is captured as a row of its own. The event is a parameter of add() and is
    // gone by the time the write completes, so the continuation must not refer to e.
    flow(this, m_dao.replaceNode(e.node))
        .then([this, edited = makeRow(e.node)] {
            tellCore();
            findAreas(updateAreas({edited}));
        })
        .onFailure([this](const std::exception_ptr& error) { logFailure(QStringLiteral("update a node"), error); });
}

void NodeListController::handle(const CopyNodeEvent& e)
{
    // The copy gives up the source's id and starts without running tests or a check mark. Its
    // final id comes from insertNode, which is why the row below is built from the stored node and
    // not from this object.
    store::OutboundHandler copy = store::copyWith(*e.row, {.id = 0, .speedTesting = false, .latencyTesting = false, .marked = false});
    copy.subId = std::nullopt;
    flow(this, m_dao.insertNode(copy))
        .then([this](const store::OutboundHandler& stored) {
            // The copy joins the group "default": it shows unless another group is shown.
            const std::optional<store::NodeListGroup>& shown = m_state.selectedGroup;
            // Checked when the insert is done, so it goes by the group shown at that moment. With
            // no group or the all-nodes group the copy appears; with a node group it appears only
            // if that is the default one. A subscription that happens to be called "default" fails
            // the holds_alternative test and does not get the row.
            const bool showsCopy = !shown || std::holds_alternative<store::AllNodesGroup>(*shown) ||
                                   (std::holds_alternative<store::OutboundHandlerGroup>(*shown) &&
                                    groupName(*shown) == QLatin1String(store::kDefaultNodeGroup));
            if (showsCopy)
                emitChanges({.nodes = sorted(m_state.nodes + NodeRows{makeRow(stored)})});
            showSnackbar(tr2(QStringLiteral("Copy succeeded. The node has been added to the Default group"),
                             QStringLiteral("复制节点成功！该节点已加入默认分组")));
            tellCore();
        })
        .onFailure([this](const std::exception_ptr& error) { logFailure(QStringLiteral("copy a node"), error); });
}

void NodeListController::handle(const DeleteNodesEvent& e)
{
    // One pass and one state for the whole list: a state per removed id copied the
    // rows and redrew the table for each of them (minutes for 10,000 marked nodes).
    const QSet<qint64> gone(e.ids.begin(), e.ids.end());
    NodeRows kept;
    kept.reserve(m_state.nodes.size());
    for (const NodeRow& row : m_state.nodes)
        if (!gone.contains(row->id))
            kept.push_back(row);
    // Equal sizes mean that none of the ids is on screen, so no state is published. Dropping rows
    // leaves the rest in order, hence no sorting here.
    if (kept.size() != m_state.nodes.size())
        emitChanges({.nodes = std::move(kept)});
    // Passes the full list, including ids that have no row in the shown group.
    deleteStored(e.ids);
}

// Works on the shown rows only, so nodes of other groups stay. A row is kept when ok is exactly 1;
// every other value is deleted, including the 0 that the AddNodesEvent handler queries as
// untested.
void NodeListController::handle(const DeleteUnusableNodesEvent&)
{
    NodeRows usable;
    QList<qint64> others;
    for (const NodeRow& row : m_state.nodes) {
        if (row->ok == 1)
            usable.push_back(row);
        else
            others.push_back(row->id);
    }
    emitChanges({.nodes = std::move(usable)});
    // With nothing to delete, neither the store nor the core is bothered.
    if (!others.isEmpty())
        deleteStored(others);
}

// The core is told once the rows are gone, so that it never reads them back.
void NodeListController::deleteStored(const QList<qint64>& ids)
{
    flow(this, m_dao.deleteNodes(ids))
        .then([this] { tellCore(); })
        .onFailure([this](const std::exception_ptr& error) {
            logFailure(QStringLiteral("delete nodes"), error);
            showSnackbar(tr2(QStringLiteral("Failed to delete nodes"), QStringLiteral("删除节点失败")));
            // The callers took the rows off the screen before the delete ran. Reading the group
            // again brings back those the store still has.
            flow(this, reload()).onFailure([this](const std::exception_ptr& e) { logFailure(QStringLiteral("reload the nodes"), e); });
        });
}

// Updates the rows at once, then the store, then the core. In single mode, selecting a node also
// deselects the others: on screen through the row found here, in the store through a query, since
// a selected node may belong to a group that is not shown.
void NodeListController::handle(const SelectNodeEvent& e)
{
    const qint64 id = e.row->id;
    const bool wanted = e.selected;
    const bool single = m_prefs.proxySelectorManualMode() == ProxySelectorManualNodeSelectionMode::single;
    NodeRows rows = m_state.nodes;
    if (single) {
        const auto first = std::find_if(rows.begin(), rows.end(), [](const NodeRow& r) { return r->selected; });
        if (first != rows.end() && (*first)->id != id)
            *first = makeRow(store::copyWith(**first, {.selected = false}));
    }
    // A node that is no longer among the shown rows is skipped here, but its stored value is still
    // written below.
    const qsizetype i = indexOfNode(rows, id);
    if (i >= 0)
        rows[i] = makeRow(store::copyWith(*rows[i], {.selected = wanted}));
    emitChanges({.nodes = sorted(std::move(rows))});

    QFuture<void> written;
    if (single && wanted) {
        written = flow(this, storedSelected(m_dao))
                      .then([this, id](const QList<store::OutboundHandler>& selected) {
                          // The new selection and the deselections go to the store in one
                          // updateNodes call. If nodes 3 and 8 are stored as selected and 5 is
                          // chosen, the list is 5 true, 3 false, 8 false. The chosen id is left
                          // out of the loop so that it isn't set to false again.
                          QList<std::pair<qint64, store::OutboundHandlersCompanion>> changes{{id, selectedValue(true)}};
                          for (const store::OutboundHandler& node : selected)
                              if (node.id != id)
                                  changes.push_back({node.id, selectedValue(false)});
                          return m_dao.updateNodes(changes);
                      })
                      .future();
    } else {
        // Reached in multiple mode, and in single mode when a node is deselected. Only this node's
        // value changes.
        written = m_dao.updateNodes({{id, selectedValue(wanted)}});
    }
    // The selection is read back after the write, so the message reflects the stored nodes of all
    // groups and not just the visible rows. The core is notified in either case, even when nothing
    // is selected.
    flow(this, written)
        .then([this] { return storedSelected(m_dao); })
        .then([this](const QList<store::OutboundHandler>& selected) {
            if (selected.isEmpty())
                showSnackbar(tr2(QStringLiteral("No selected node"), QStringLiteral("无选中节点")));
            return m_core.notifyHandlerChange();
        })
        .onFailure([this](const std::exception_ptr& error) { logFailure(QStringLiteral("select a node"), error); });
}

// Reduces the stored selection to one node, then switches the core to the random balancer. The
// switch comes last, after the core has been notified of the smaller selection.
void NodeListController::handle(const EnforceSingleSelectionEvent&)
{
    flow(this, storedSelected(m_dao))
        .then([this](const QList<store::OutboundHandler>& selected) {
            // With no or one selected node there is nothing to write, and the chain goes straight
            // on to the balancer step.
            if (selected.size() <= 1)
                return doneFuture();
            QList<std::pair<qint64, store::OutboundHandlersCompanion>> changes;
            // Starts at 1 so that the first node the query returned stays selected. For ids 4, 7
            // and 9 in that order, 7 and 9 are deselected and 4 is kept.
            for (qsizetype i = 1; i < selected.size(); ++i)
                changes.push_back({selected[i].id, selectedValue(false)});
            return flow(this, m_dao.updateNodes(changes))
                .then([this] { return reload(); })
                .then([this] { return m_core.notifyHandlerChange(); })
                .future();
        })
        .then([this] { return m_core.useRandomProxyBalancer(); })
        .onFailure([this](const std::exception_ptr& error) { logFailure(QStringLiteral("keep one node selected"), error); });
}

}  // namespace kaliro::nodes
