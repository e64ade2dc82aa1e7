/*
 * Sends events to a real NodeListController and checks the state it publishes, the rows left in
 * the store and what the recording core and notifier were told. A test usually stores its rows
 * first and then calls loaded() for a controller that has read them; calling loaded() again plays
 * a restart on the same files. Changes made during add() are asserted directly, while those that
 * need the store to answer are awaited with waitFor or namesAre. The last test stands apart: it
 * checks when and on which thread sharedFreedOnPool frees its value.
 */
#include "app/store/tests/held_worker.h"
#include "app/core_control/config/outbound_sections.h"
#include "app/nodes/node_list/tests/node_list_fixture.h"

#include <chrono>
#include <future>
#include <thread>

namespace kaliro::nodes::testing {
namespace {

using store::OutboundHandlerGroup;
using store::SubscriptionGroup;

// The store writes in these helpers block on get(), so the rows are in place before a controller
// reads them.
class NodeListControllerTest : public NodeListTest {
protected:
    // Stores the nodes (linked to "default") and returns their ids.
    QList<qint64> storeNodes(const QList<store::OutboundHandler>& nodes)
    {
        // The ids keep the order of the nodes passed in, so a test can name a node by its
        // position: ids[2] is the third.
        QList<qint64> ids;
        for (const store::OutboundHandler& n : nodes)
            ids << get(dao().insertNode(n)).id;
        return ids;
    }
    // Returns the row as stored, with its id. Tests put that id in a node's subId to tie the node
    // to the subscription.
    store::Subscription storeSubscription(const QString& name, bool onTop = false)
    {
        store::SubscriptionsCompanion c;
        c.name = name;
        // Counting up before use gives each subscription of a test its own link: the first ends in
        // 1, the second in 2.
        c.link = QStringLiteral("https://127.0.0.%1").arg(++m_subscriptions);
        c.lastUpdate = 1000;
        c.lastSuccessUpdate = 1000;
        c.placeOnTop = onTop;
        return get(dao().insertSubscription(c));
    }
    // The order and the number of rows must match too. One moment of equality is enough, so this
    // shows that a list was reached, not that it stays.
    bool namesAre(const QStringList& expected)
    {
        return waitFor([&] { return names(state().nodes) == expected; });
    }
    QStringList groupNames()
    {
        QStringList out;
        for (const store::NodeListGroup& g : state().groups)
            out << groupName(g);
        return out;
    }

private:
    int m_subscriptions = 0;
};

TEST_F(NodeListControllerTest, LoadsSortsAndRemembersTheSort)
{
    // The stored order b, a, c differs from both sorted results below: by falling speed a (9), b
    // (5), c (1), and by falling name c, b, a.
    storeNodes({node("b", 1, 0, 5.0), node("a", 1, 0, 9.0), node("c", 1, 0, 1.0)});
    NodeListController& list = loaded();
    EXPECT_EQ(core.attached, &list);
    EXPECT_EQ(names(state().nodes), (QStringList{"b", "a", "c"})) << "the store's order without a sort";

    list.add(SortEvent{NodeSort{Col::speed, -1}});
    EXPECT_EQ(names(state().nodes), (QStringList{"a", "b", "c"}));
    // Clearing the sort does not bring back the store's b, a, c; the rows stay where the speed
    // sort put them.
    list.add(SortEvent{std::nullopt});
    EXPECT_EQ(names(state().nodes), (QStringList{"a", "b", "c"})) << "no sort keeps the order";
    list.add(SortEvent{NodeSort{Col::remark, -1}});

    // This destroys the controller that list refers to, so from here on only state() and
    // controller() may be used.
    loaded();
    EXPECT_EQ(state().sort, (NodeSort{Col::remark, -1})) << "read back by the next start";
    EXPECT_EQ(names(state().nodes), (QStringList{"c", "b", "a"}));

    // Set in the preferences directly, past the controller. The next loaded() writes them out and
    // reads them again, so the new controller meets the 2 as a stored value.
    prefs().setSortOrder(2);
    loaded();
    EXPECT_EQ(state().sort, std::nullopt) << "a direction other than 1 or -1 is no sort";
}

TEST_F(NodeListControllerTest, InUseTagsMoveTheirRowsFirst)
{
    const QList<qint64> ids = storeNodes({node("a"), node("b"), node("c")});
    loaded();
    // The cases run in turn on one controller, so each order starts from the one before. The first
    // turns a, b, c into c, a, b; the second moves b ahead of that, giving b, c, a; the third
    // names no node and changes nothing.
    struct Case {
        std::string tag4, tag6;
        QStringList order;
        qint64 inUse;
    };
    // A tag still finds its row with "-v4" behind it. Either tag moves a row, but a node named by
    // tag6 alone is not taken as the node in use, hence the 0 in the second case.
    const Case cases[] = {
        {core_control::nodeTag(ids[2]) + "-v4", "", {"c", "a", "b"}, ids[2]},
        {"", core_control::nodeTag(ids[1]), {"b", "c", "a"}, 0},
        {"direct", "", {"b", "c", "a"}, 0},
    };
    for (const Case& c : cases) {
        zuel::clientgrpc::HandlerBeingUsed used;
        used.set_tag4(c.tag4);
        used.set_tag6(c.tag6);
        core.inUse.publish(used);
        EXPECT_TRUE(namesAre(c.order)) << c.tag4 << "/" << c.tag6;
        EXPECT_TRUE(waitFor([&] { return state().inUseNodeId == c.inUse; })) << c.tag4;
    }
}

TEST_F(NodeListControllerTest, RefreshAndReloadFollowTheStore)
{
    const QList<qint64> ids = storeNodes({node("a"), node("b")});
    NodeListController& list = loaded();
    get(dao().insertNode(node("new")));
    // The insert went straight to the store, past the controller; this signal has it read the rows
    // again.
    updater.refreshed();
    EXPECT_TRUE(namesAre({"a", "b", "new"}));

    // Marked first so that the reload has a mark to lose: marks belong to the row in the state and
    // are not read from the store.
    list.add(ToggleCheckEvent{row("a")});
    get(dao().updateNodeFields(ids[0], {.ping = 42}));
    list.reloadNode(ids[0]);
    EXPECT_TRUE(waitFor([&] { return state().nodes[0]->ping == 42; }));
    EXPECT_FALSE(state().nodes[0]->marked) << "a row read again has no marks";
}

TEST_F(NodeListControllerTest, MarksByTapCheckAllAndDrag)
{
    storeNodes({node("a"), node("b"), node("c"), node("d")});
    NodeListController& list = loaded();
    // Reads the state afresh at each call and keeps the shown order, so it can be used again after
    // every event.
    const auto marked = [&] {
        QStringList out;
        for (const NodeRow& r : state().nodes)
            if (r->marked)
                out << nodeName(*r);
        return out;
    };
    list.add(CheckAllEvent{});
    list.add(MultiSelectEvent{false});
    EXPECT_EQ(marked().size(), 4) << "turning multi-select off keeps the marks";
    // Turning multi-select on drops the marks, also when it is on already. The steps below use
    // this to start from none.
    list.add(MultiSelectEvent{true});
    EXPECT_TRUE(marked().isEmpty());
    list.add(ToggleCheckEvent{row("b")});
    EXPECT_EQ(marked(), QStringList{"b"});

    list.add(MultiSelectEvent{true});
    list.add(DragCheckEvent{row("a"), 120});  // passes at once: rows a, b, c
    EXPECT_EQ(marked(), (QStringList{"a", "b", "c"}));
    list.add(MultiSelectEvent{true});
    list.add(DragCheckEvent{row("a"), 10});  // within the window: dropped
    list.add(DragCheckEvent{row("c"), 500});  // the trailing one, past the last row
    EXPECT_TRUE(marked().isEmpty());
    // The first drag opened a window in which later ones are held back. Firing the timer applies
    // the last of them, from c to the end of the list; a is not marked, so the drag before it was
    // dropped.
    timer.fire();
    EXPECT_EQ(marked(), (QStringList{"c", "d"})) << "marks up to the last row";
    // Fired once more so that the next drag is not held back by a window the trailing one opened,
    // and the zero distance itself is what gets tested.
    timer.fire();
    list.add(DragCheckEvent{row("a"), 0});
    EXPECT_EQ(marked(), (QStringList{"c", "d"})) << "no distance marks nothing";
}

TEST_F(NodeListControllerTest, AddCheckedToGroupSkipsMembers)
{
    const QList<qint64> ids = storeNodes({node("a"), node("b")});
    get(dao().insertNodeGroup(QStringLiteral("g")));
    get(dao().addNodesToGroup(QStringLiteral("g"), {ids[0]}));
    NodeListController& list = loaded();
    // Both rows are marked although a is in the group already. The group must end up with two
    // members, with a neither doubled nor making the whole add fail.
    list.add(CheckAllEvent{});
    list.add(AddCheckedToGroupEvent{QStringLiteral("g")});
    EXPECT_TRUE(waitFor([&] { return get(dao().nodesInNodeGroup(QStringLiteral("g"))).size() == 2; }));

    list.add(AddCheckedToGroupEvent{QStringLiteral("no such group")});
    EXPECT_TRUE(waitFor([&] { return notifier.barTexts().contains(QStringLiteral("Failed to add to group")); }));
}

TEST_F(NodeListControllerTest, GroupOrderAndTheRememberedGroup)
{
    get(dao().insertNodeGroup(QStringLiteral("B")));
    get(dao().insertNodeGroup(QStringLiteral("A")));
    get(dao().setNodeGroupPlaceOnTop(QStringLiteral("A"), true));
    // On top like A, so that the order between a node group and a subscription shows within the
    // top part as well.
    const store::Subscription s = storeSubscription(QStringLiteral("S"), true);
    store::OutboundHandler fromS = node("from-s");
    fromS.subId = s.id;
    get(dao().insertNodesIntoGroup({fromS}, QStringLiteral("B")));
    storeNodes({node("plain")});

    NodeListController& list = loaded();
    // Entries placed on top come first, and within each part node groups stand before
    // subscriptions: A and S, then default and B. That is why S, once taken off the top below,
    // lands behind B.
    EXPECT_TRUE(waitFor([&] { return groupNames() == QStringList({"A", "S", "default", "B"}); })) << groupNames().join(',').toStdString();

    // Index 1 is S only because the wait above has settled the order; the entry is taken from the
    // state as a view would pass it on.
    const auto subscriptionGroup = [&]() -> store::NodeListGroup { return state().groups[1]; };
    list.add(SelectGroupEvent{subscriptionGroup()});
    EXPECT_TRUE(namesAre({"from-s"}));

    loaded();
    EXPECT_TRUE(waitFor([&] { return state().selectedGroup && groupName(*state().selectedGroup) == QLatin1String("S"); }));
    EXPECT_TRUE(namesAre({"from-s"})) << "the group is shown again after a restart";

    controller().add(SelectGroupEvent{store::AllNodesGroup{}});
    EXPECT_TRUE(namesAre({"from-s", "plain"}));
    EXPECT_EQ(prefs().nodeGroup(), std::nullopt) << "the all-nodes group is remembered as none";

    // The subscription was stored with placeOnTop true, so the toggle takes it off the top.
    controller().add(ToggleSubscriptionOnTopEvent{s});
    EXPECT_TRUE(waitFor([&] { return groupNames() == QStringList({"A", "default", "B", "S"}); }));
}

TEST_F(NodeListControllerTest, DeletingTheShownGroupShowsAllNodes)
{
    const QList<qint64> ids = storeNodes({node("a"), node("b")});
    get(dao().insertNodeGroup(QStringLiteral("g")));
    get(dao().addNodesToGroup(QStringLiteral("g"), {ids[1]}));
    NodeListController& list = loaded();
    list.add(SelectGroupEvent{OutboundHandlerGroup{QStringLiteral("g"), false}});
    EXPECT_TRUE(namesAre({"b"}));
    list.add(DeleteNodeGroupEvent{OutboundHandlerGroup{QStringLiteral("g"), false}});
    EXPECT_TRUE(namesAre({"a", "b"}));
    // The choice must go from the state and from the preferences, or the next start would look for
    // a group that no longer exists.
    EXPECT_EQ(state().selectedGroup, std::nullopt);
    EXPECT_EQ(prefs().nodeGroup(), std::nullopt);

    const store::Subscription s = storeSubscription(QStringLiteral("s"));
    store::OutboundHandler fromS = node("from-s");
    fromS.subId = s.id;
    get(dao().insertNodesIntoGroup({fromS}, QStringLiteral("x")));
    list.add(SelectGroupEvent{SubscriptionGroup(s)});
    EXPECT_TRUE(namesAre({"from-s"}));
    // Only the difference counts, so notices from the earlier steps do not matter.
    const int notices = core.notices;
    list.add(DeleteSubscriptionEvent{s});
    EXPECT_TRUE(namesAre({"a", "b"}));
    EXPECT_EQ(core.notices, notices + 1);
    // This counts all stored nodes, so 2 means that from-s itself is gone and not just its tie to
    // the subscription; a and b are left.
    EXPECT_EQ(storedIds().size(), 2) << "the subscription's nodes went with it";
}

TEST_F(NodeListControllerTest, SelectionInSingleAndMultipleMode)
{
    // With a and b selected from the start, selecting c in single mode has two rows to clear.
    const QList<qint64> ids = storeNodes({node("a", 0, 0, 0, true), node("b", 0, 0, 0, true), node("c")});
    NodeListController& list = loaded();
    store::NodeQuery selected;
    selected.selected = true;

    list.add(SelectNodeEvent{row("c"), true});
    EXPECT_TRUE(waitFor([&] { return storedIds(selected) == QList<qint64>{ids[2]}; })) << "single: only this node";
    // Three rows change, a and b cleared and c set, yet the core is told once.
    EXPECT_TRUE(waitFor([&] { return core.notices == 1; }));

    list.add(SelectNodeEvent{row("c"), false});
    EXPECT_TRUE(waitFor([&] { return notifier.barTexts().contains(QStringLiteral("No selected node")); }));

    // The running controller uses this same PreferenceStore, so no restart is needed. Nothing is
    // selected after the step above, so a and b add up from an empty selection.
    prefs().setProxySelectorManualMode(ProxySelectorManualNodeSelectionMode::multiple);
    list.add(SelectNodeEvent{row("a"), true});
    list.add(SelectNodeEvent{row("b"), true});
    EXPECT_TRUE(waitFor([&] { return storedIds(selected) == QList<qint64>({ids[0], ids[1]}); }));
    EXPECT_TRUE(row("a")->selected && row("b")->selected && !row("c")->selected);

    list.add(SelectNodeEvent{row("c"), true});
    EXPECT_TRUE(waitFor([&] { return storedIds(selected).size() == 3; }));
    list.add(EnforceSingleSelectionEvent{});
    // The balancer is asked for after the selection has been stored, so once the call is seen the
    // store can be read without another wait.
    EXPECT_TRUE(waitFor([&] { return core.randomBalancers == 1; }));
    EXPECT_EQ(storedIds(selected), QList<qint64>{ids[0]}) << "the first in the store's order stays";
    EXPECT_TRUE(waitFor([&] { return !row("b")->selected && !row("c")->selected; }));

    list.add(EnforceSingleSelectionEvent{});
    EXPECT_TRUE(waitFor([&] { return core.randomBalancers == 2; })) << "also when nothing had to be cleared";
}

TEST_F(NodeListControllerTest, CopyTellsTheCoreAndJoinsDefault)
{
    const store::Subscription s = storeSubscription(QStringLiteral("s"));
    store::OutboundHandler fromS = node("from-s");
    fromS.subId = s.id;
    get(dao().insertNodesIntoGroup({fromS}, QStringLiteral("x")));
    NodeListController& list = loaded();
    list.add(SelectGroupEvent{SubscriptionGroup(s)});
    EXPECT_TRUE(namesAre({"from-s"}));

    list.add(CopyNodeEvent{row("from-s")});
    EXPECT_TRUE(waitFor([&] { return core.notices == 1; }));
    EXPECT_EQ(notifier.barTexts(), QStringList{"Copy succeeded. The node has been added to the Default group"});
    EXPECT_EQ(names(state().nodes), QStringList{"from-s"}) << "the shown subscription does not hold the copy";
    const QList<store::OutboundHandler> inDefault = get(dao().nodesInNodeGroup(QStringLiteral("default")));
    // The original was put in group "x" only, so the single row in "default" has to be the copy.
    ASSERT_EQ(inDefault.size(), 1);
    EXPECT_EQ(inDefault[0].subId, std::nullopt);
    // The shown subscription holds only the original, so row() finds that one here. Once all nodes
    // are shown, two rows share the name and row() would give the first.
    EXPECT_NE(inDefault[0].id, row("from-s")->id);

    list.add(SelectGroupEvent{std::nullopt});
    EXPECT_TRUE(namesAre({"from-s", "from-s"}));
}

TEST_F(NodeListControllerTest, DeletesTellTheCoreAndFailuresReload)
{
    // The ok values are -1, 1, 0 and 1. Deleting the unusable nodes keeps the two with 1, so the
    // untested node goes along with the bad one.
    storeNodes({node("bad", -1), node("good", 1), node("untested", 0), node("other", 1)});
    NodeListController& list = loaded();
    list.add(DeleteUnusableNodesEvent{});
    // The rows leave the state during add(); the store and the notice to the core follow and have
    // to be awaited.
    EXPECT_EQ(names(state().nodes), (QStringList{"good", "other"}));
    EXPECT_TRUE(waitFor([&] { return storedIds().size() == 2 && core.notices == 1; }));

    list.add(DeleteNodesEvent{{row("other")->id}});
    EXPECT_EQ(names(state().nodes), QStringList{"good"});
    EXPECT_TRUE(waitFor([&] { return storedIds().size() == 1 && core.notices == 2; }));

    // A delete the store refuses: the shown group is read again.
    get(db().run([](store::Connection& c) {
        // From here on the database itself aborts every delete of a node, so the controller meets
        // a real store error.
        c.execute(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON outbound_handlers BEGIN SELECT RAISE(ABORT, 'kept'); END"), {});
    }));
    {
        // The worker is held, so the refusal cannot have come back yet.
        const store::testing::HeldWorker held(db());
        list.add(DeleteNodesEvent{{row("good")->id}});
        EXPECT_TRUE(state().nodes.isEmpty());
    }
    // Past the block the worker runs again: the delete fails, the message appears, and reading the
    // group again brings the row back.
    EXPECT_TRUE(waitFor([&] { return notifier.barTexts().contains(QStringLiteral("Failed to delete nodes")); }));
    EXPECT_TRUE(namesAre({"good"}));
    // Still the two from the deletes that worked; a refused delete is not reported to the core.
    EXPECT_EQ(core.notices, 2);
}

// A bulk delete reaches the views as one state: no list between the first and the
// last removal is ever published.
TEST_F(NodeListControllerTest, DeletingManyNodesEmitsOnce)
{
    storeNodes({node("a"), node("b"), node("c"), node("d")});
    NodeListController& list = loaded();
    ASSERT_EQ(state().nodes.size(), 4);
    // Declared ahead of the subscription, as is the context, so both outlive the callback that
    // uses them.
    QList<qsizetype> published;
    QObject context;
    const StreamSubscription subscription = list.stream().subscribe(&context, [&](const NodeListState& s) { published << s.nodes.size(); });
    // A new subscriber is handed the current state first. Waiting for it and then clearing the
    // list leaves only what the delete publishes.
    ASSERT_TRUE(waitFor([&] { return !published.isEmpty(); }));
    published.clear();

    // Three ids belong to rows and the last to none; an unknown id must not stop the others from
    // being deleted.
    list.add(DeleteNodesEvent{{row("a")->id, row("c")->id, row("d")->id, 999'999}});
    EXPECT_EQ(names(state().nodes), QStringList{"b"});
    EXPECT_TRUE(waitFor([&] { return storedIds().size() == 1 && core.notices == 1; }));
    EXPECT_TRUE(published.contains(1));
    // Removing a, c and d one at a time would pass through lists of 3 and 2 rows before reaching
    // 1.
    EXPECT_FALSE(published.contains(2) || published.contains(3)) << "no state between the removals";
}

TEST_F(NodeListControllerTest, AddAndUpdateNodes)
{
    NodeListController& list = loaded();
    list.add(AddNodeEvent{node("one")});
    EXPECT_TRUE(namesAre({"one"}));
    list.add(AddNodesEvent{{node("two"), node("three")}, QStringLiteral("imported")});
    EXPECT_TRUE(namesAre({"one", "two", "three"}));
    EXPECT_EQ(get(dao().nodesInNodeGroup(QStringLiteral("imported"))).size(), 2) << "the group is created";

    // A copy to edit, which keeps the stored id, so the update changes this node instead of adding
    // one.
    store::OutboundHandler edited = *row("two");
    edited.config.edit().mutable_outbound()->set_tag("renamed");
    list.add(UpdateNodeEvent{edited});
    EXPECT_EQ(names(state().nodes), (QStringList{"one", "renamed", "three"}));
    // One notice for each event, not for each node: the single add, the import of two, and the
    // edit.
    EXPECT_TRUE(waitFor([&] { return core.notices == 3; }));
    EXPECT_EQ(nodeName(*get(dao().nodeById(edited.id))), QStringLiteral("renamed"));
    // The added node, the three untested nodes without a country, the edited node.
    EXPECT_TRUE(waitFor([&] { return core.usabilityTests == 5; })) << "new and edited nodes get their areas looked up";
}

TEST_F(NodeListControllerTest, ColumnFlagsAreStored)
{
    NodeListController& list = loaded();
    // Only two flags are named. The others stay unset in the event and must keep their values, so
    // the expected flags are written out in full.
    list.add(ColumnFlagsEvent{.showProtocol = true, .showSpeed = false});
    const NodeColumnFlags expected{true, true, false, false, true};
    EXPECT_EQ(state().columnFlags, expected);
    loaded();
    EXPECT_EQ(state().columnFlags, expected);
}

TEST_F(NodeListControllerTest, CloseDetachesAndStopsHandling)
{
    NodeListController& list = loaded();
    // The controller object lives on after close(), so an event can still be added; it must simply
    // have no effect.
    list.close();
    EXPECT_EQ(core.attached, nullptr);
    list.add(MultiSelectEvent{true});
    EXPECT_FALSE(state().multiSelect);
}

// Records the thread that frees it; a moved-from probe records nothing.
class FreeProbe {
public:
    explicit FreeProbe(std::promise<std::thread::id>* freedOn) : m_freedOn(freedOn) {}
    // Leaves null behind, so of all the probes moved on the way into the shared holder only the
    // last one reports. A second set_value would throw, and a throw out of a destructor ends the
    // program.
    FreeProbe(FreeProbe&& other) noexcept : m_freedOn(std::exchange(other.m_freedOn, nullptr)) {}
    ~FreeProbe()
    {
        if (m_freedOn)
            m_freedOn->set_value(std::this_thread::get_id());
    }

private:
    // Not owned: the promise has to outlive the last probe, which may be freed on another thread.
    std::promise<std::thread::id>* m_freedOn;
};

TEST(SharedFreedOnPool, FreesOnAPooledThreadOnlyOnceTheLastHolderLetsGo)
{
    std::promise<std::thread::id> freedOn;
    std::future<std::thread::id> freed = freedOn.get_future();
    std::shared_ptr<const FreeProbe> first = sharedFreedOnPool(FreeProbe(&freedOn));
    std::shared_ptr<const FreeProbe> second = first;
    first.reset();
    // Had the first reset queued the free, the pool would have run it by the time this returns.
    // The check with no waiting time then shows that nothing was freed, not that it was merely
    // late.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(freed.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "a holder is left";
    second.reset();
    // Asserted, because get() below would block forever if the value never came.
    ASSERT_EQ(freed.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_NE(freed.get(), std::this_thread::get_id());
}

}  // namespace
}  // namespace kaliro::nodes::testing
