// The group events of NodeListController and the two group watches.
#include "app/nodes/node_list/node_list_controller.h"

#include "app/base/flow.h"

#include <algorithm>

namespace kaliro::nodes {

// Joins the given node groups with the subscriptions last delivered to followGroups. The sort only
// separates groups placed on top from the rest, and being stable it keeps the order within both
// parts. Node groups A and B (on top) with subscriptions C (on top) and D give B, C, A, D.
QList<store::NodeListGroup> NodeListController::buildGroups(const QList<store::OutboundHandlerGroup>& nodeGroups) const
{
    QList<store::NodeListGroup> groups;
    for (const store::OutboundHandlerGroup& g : nodeGroups)
        groups.push_back(g);
    groups += m_subscriptionGroups;
    std::stable_sort(groups.begin(), groups.end(),
                     [](const store::NodeListGroup& a, const store::NodeListGroup& b) { return placedOnTop(a) && !placedOnTop(b); });
    return groups;
}

// False when no group or the all-nodes group is shown, whatever the name, so deleting a group
// called like the all-nodes entry does not reset the view.
bool NodeListController::showsGroupNamed(const QString& name) const
{
    const std::optional<store::NodeListGroup>& shown = m_state.selectedGroup;
    return shown && !std::holds_alternative<store::AllNodesGroup>(*shown) && groupName(*shown) == name;
}

// Starts both watches and keeps them in members. Either one rebuilds the whole group list, because
// a watch delivers only its own kind of group.
void NodeListController::followGroups()
{
    const auto onError = [this](const store::StoreError& e) {
        logFailure(QStringLiteral("watch the groups"), std::make_exception_ptr(e));
    };
    m_subscriptionWatch = m_dao.watchSubscriptions();
    m_subscriptionWatchSubscription = m_subscriptionWatch->subscribe(
        this,
        [this](const QList<store::SubscriptionGroup>& subscriptions) {
            // Kept in a member so that the node group watch can merge them too. It has to be
            // refilled before buildGroups runs, which reads it.
            m_subscriptionGroups.clear();
            for (const store::SubscriptionGroup& s : subscriptions)
                m_subscriptionGroups.push_back(s);
            // This watch brings subscriptions only, so the node groups are read from the store for
            // the merge.
            flow(this, m_dao.nodeGroups())
                .then([this](const QList<store::OutboundHandlerGroup>& nodeGroups) {
                    const QList<store::NodeListGroup> groups = buildGroups(nodeGroups);
                    const std::optional<QString> remembered = m_prefs.nodeGroup();
                    // The remembered group is restored only while no group is chosen. Once the
                    // user has picked one, later deliveries just refresh the list and leave the
                    // view alone.
                    if (m_state.selectedGroup || !remembered) {
                        emitChanges({.groups = groups});
                        return doneFuture();
                    }
                    std::optional<store::NodeListGroup> chosen;
                    for (const store::NodeListGroup& g : groups)
                        if (groupName(g) == *remembered) {
                            chosen = g;
                            break;
                        }
                    // If no group has the remembered name, chosen is empty and the reload shows
                    // all nodes. The preference is not cleared, so the next delivery of
                    // subscriptions looks for the name again.
                    emitChanges({.selectedGroup = chosen, .groups = groups});
                    return reload();
                })
                .onFailure([this](const std::exception_ptr& e) { logFailure(QStringLiteral("read the groups"), e); });
        },
        onError);
    m_nodeGroupWatch = m_dao.watchNodeGroups();
    m_nodeGroupWatchSubscription = m_nodeGroupWatch->subscribe(
        this, [this](const QList<store::OutboundHandlerGroup>& nodeGroups) { emitChanges({.groups = buildGroups(nodeGroups)}); },
        onError);
}

void NodeListController::handle(const SelectGroupEvent& e)
{
    // Must come before reload(), which picks its query by m_state.selectedGroup. The rows of the
    // previous group stay on screen until the new ones are read.
    emitChanges({.selectedGroup = e.group});
    // The all-nodes group is remembered as no group, so that a node group named "all"
    // is not chosen by it at the next start.
    const bool all = !e.group || std::holds_alternative<store::AllNodesGroup>(*e.group);
    m_prefs.setNodeGroup(all ? std::nullopt : std::optional<QString>(groupName(*e.group)));
    flow(this, reload()).onFailure([this](const std::exception_ptr& error) { logFailure(QStringLiteral("show the group"), error); });
}

// Emits no state itself: the group list on screen is renewed by the node group watch set up in
// followGroups.
void NodeListController::handle(const AddNodeGroupEvent& e)
{
    flow(this, m_dao.insertNodeGroup(e.name)).onFailure([this](const std::exception_ptr& error) {
        logFailure(QStringLiteral("add a node group"), error);
    });
}

void NodeListController::handle(const DeleteNodeGroupEvent& e)
{
    // The name is copied into the continuation because the event does not outlive the call.
    // Whether the group is shown is asked after the delete, so a switch to another group in the
    // meantime is respected.
    flow(this, m_dao.deleteNodeGroup(e.group.name))
        .then([this, name = e.group.name]() {
            if (!showsGroupNamed(name))
                return doneFuture();
            // An explicitly empty group means that none is shown; leaving the field out would keep
            // the deleted one. The preference is cleared with it so that the next start doesn't
            // search for a group that is gone.
            emitChanges({.selectedGroup = std::optional<store::NodeListGroup>()});
            m_prefs.setNodeGroup(std::nullopt);
            return reload();
        })
        .onFailure([this](const std::exception_ptr& error) { logFailure(QStringLiteral("delete a node group"), error); });
}

// The new value is the opposite of the one in the event's group, not of a value read from the
// store.
void NodeListController::handle(const ToggleNodeGroupOnTopEvent& e)
{
    flow(this, m_dao.setNodeGroupPlaceOnTop(e.group.name, !e.group.placeOnTop)).onFailure([this](const std::exception_ptr& error) {
        logFailure(QStringLiteral("move a node group"), error);
    });
}

void NodeListController::handle(const ToggleSubscriptionOnTopEvent& e)
{
    flow(this, m_dao.updateSubscription(e.subscription.id, {.placeOnTop = !e.subscription.placeOnTop}))
        .onFailure([this](const std::exception_ptr& error) { logFailure(QStringLiteral("move a subscription"), error); });
}

// Unlike the node group handler, this one leaves the shown group before the delete runs. The old
// rows stay until the reload at the end of the chain, which then reads all nodes.
void NodeListController::handle(const DeleteSubscriptionEvent& e)
{
    if (showsGroupNamed(e.subscription.name)) {
        emitChanges({.selectedGroup = std::optional<store::NodeListGroup>()});
        m_prefs.setNodeGroup(std::nullopt);
    }
    flow(this, m_dao.deleteSubscription(e.subscription.id))
        .then([this] { return m_core.notifyHandlerChange(); })
        .then([this] { return reload(); })
        .onFailure([this](const std::exception_ptr& error) { logFailure(QStringLiteral("delete a subscription"), error); });
}

}  // namespace kaliro::nodes
