/*
 * Runs OutboundHandlerDao against a real SQLite file that the fixture creates on the first db()
 * call of each test. The DAO's calls return futures; get() takes their result and failure() the
 * StoreError they end with. What was stored is checked through the DAO, or through scalar() and
 * count() where a column or relation table has to be seen directly. Tests of watches subscribe
 * first, wait for the initial delivery and only then write, so that later deliveries can be told
 * from it.
 */
#include "app/store/dao/node_values.h"
#include "app/store/dao/outbound_handler_dao.h"
#include "app/store/dao/tests/dao_fixture.h"
#include "app/base/recording_notifier.h"
#include "tests/support/test_wait.h"

#include <sqlite3.h>

namespace kaliro::store::daotest {
namespace {

// All nodes share one address, so the tag is what tells them apart in the expectations. In `ok`, 1
// stands for a node that passed, 0 for an untested one and -1 for a broken one.
OutboundHandler node(const char* tag, qint64 ok = 0, double speed = 0, const QString& country = QString())
{
    HandlerConfig config;
    config.mutable_outbound()->set_tag(tag);
    config.mutable_outbound()->set_address("198.51.100.7");
    OutboundHandler row(config);
    row.ok = ok;
    row.speed = speed;
    row.countryCode = country;
    return row;
}

// Both timestamps get the same value, so a test that orders by age does not show which of the two
// columns decides.
SubscriptionsCompanion subscription(const QString& name, const QString& link, qint64 lastUpdate = 1000)
{
    SubscriptionsCompanion c;
    c.name = name;
    c.link = link;
    c.lastUpdate = lastUpdate;
    c.lastSuccessUpdate = lastUpdate;
    return c;
}

// Keeps the order of the list, so comparing the result also checks the order of the rows unless
// the test sorts it first.
QStringList tags(const QList<OutboundHandler>& nodes)
{
    QStringList out;
    for (const OutboundHandler& n : nodes)
        out << QString::fromStdString(n.config->outbound().tag());
    return out;
}

class OutboundHandlerDaoTest : public DaoTest {
protected:
    // A new DAO for every call is enough: the state the tests rely on lives in the database behind
    // db().
    OutboundHandlerDao dao() { return OutboundHandlerDao(db()); }
    // Reads the relation table without joining the nodes, so a relation left behind by a deleted
    // node would still be counted.
    qint64 groupMembers(const QString& group)
    {
        return scalar(QStringLiteral("SELECT count(*) FROM outbound_handler_group_relations WHERE group_name = ?"), {group});
    }
};

TEST_F(OutboundHandlerDaoTest, QueryNodesAppliesEveryGivenCondition)
{
    // The subscription has to be stored before the nodes, because a node's sub_id must name an
    // existing subscription.
    const qint64 sub = get(dao().insertSubscription(subscription(QStringLiteral("s"), QStringLiteral("https://sub.example/a")))).id;
    OutboundHandler fromSub = node("sub-node", 1, 5.0, QStringLiteral("JP"));
    fromSub.subId = sub;
    fromSub.selected = true;
    get(dao().insertNodesIntoGroup({node("untested", 0, 0), node("fast", 1, 90.0, QStringLiteral("US")), node("broken", -1, 99.0),
                                    node("slow", 1, 10.0), fromSub},
                                   QStringLiteral("g")));

    struct Case {
        const char* name;
        NodeQuery query;
        QStringList expected;  // in order when fastestFirst
        bool ordered;
    };
    // A country set to the empty string is a condition of its own, "no country yet", whereas a
    // field left unset filters nothing. It matches untested, broken and slow; fast has US and
    // sub-node has JP.
    NodeQuery noCountry;
    noCountry.countryCode = QString();
    NodeQuery noCountryUntested = noCountry;
    noCountryUntested.ok = 0;
    NodeQuery selected;
    selected.selected = true;
    NodeQuery ofSub;
    ofSub.subId = sub;
    // Usable means not failed, so untested nodes count. Of the speeds 90, 10, 5 and 0 the order is
    // fast, slow, sub-node, untested; broken is left out although its 99 is the highest speed.
    // With the limit of 1 only fast remains, which shows that the filter and the order apply
    // before the limit.
    NodeQuery usableFastest;
    usableFastest.usableOnly = true;
    usableFastest.fastestFirst = true;
    NodeQuery fastestOne = usableFastest;
    fastestOne.limit = 1;
    const QStringList all{"untested", "fast", "broken", "slow", "sub-node"};
    const Case cases[] = {
        {"no condition", {}, all, false},
        {"no country yet", noCountry, {"untested", "broken", "slow"}, false},
        {"no country and untested", noCountryUntested, {"untested"}, false},
        {"selected", selected, {"sub-node"}, false},
        {"one subscription", ofSub, {"sub-node"}, false},
        {"usable fastest first", usableFastest, {"fast", "slow", "sub-node", "untested"}, true},
        {"the fastest usable", fastestOne, {"fast"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList got = tags(get(dao().queryNodes(c.query)));
        QStringList expected = c.expected;
        // Without fastestFirst the test promises no order, so both sides are sorted before they
        // are compared.
        if (!c.ordered) {
            got.sort();
            expected.sort();
        }
        EXPECT_EQ(got, expected);
    }
}

// One damaged configuration among 10,000 nodes: the other rows are read, by the list's
// queries of all nodes, of a subscription and of a group; the damaged row is reported
// once, however often it is read, and stays in the store as it was.
TEST_F(OutboundHandlerDaoTest, AnUnreadableNodeIsLeftOutReportedOnceAndKept)
{
    constexpr int kCount = 10000;
    const qint64 sub = get(dao().insertSubscription(subscription(QStringLiteral("s"), QStringLiteral("https://sub.example/a")))).id;
    QList<OutboundHandler> nodes;
    for (int i = 0; i < kCount; ++i) {
        nodes << node(std::to_string(i).c_str());
        nodes.back().subId = sub;
    }
    get(dao().insertNodesIntoGroup(nodes, QStringLiteral("g")));
    // A row well inside the list, so that the first and last tags, "0" and "9999", are still
    // expected in every read.
    const qint64 bad = scalar(QStringLiteral("SELECT id FROM outbound_handlers ORDER BY id LIMIT 1 OFFSET 4321"));
    // Raw SQL puts the damaged bytes in the column without going through a configuration object.
    // An UPDATE yields no row, so scalar() returns its initial -1, which is ignored here.
    scalar(QStringLiteral("UPDATE outbound_handlers SET config = x'ffffff' WHERE id = ?"), {bad});

    RecordingNotifier notifier;
    NodeQuery ofSubscription;
    ofSubscription.subId = sub;
    // Three different queries each come across the damaged row, which gives a repeated report
    // three chances to appear.
    const std::vector<QList<OutboundHandler>> reads = {get(dao().queryNodes()), get(dao().queryNodes(ofSubscription)),
                                                       get(dao().nodesInNodeGroup(QStringLiteral("g")))};
    for (const QList<OutboundHandler>& read : reads) {
        ASSERT_EQ(read.size(), kCount - 1);
        EXPECT_TRUE(std::none_of(read.begin(), read.end(), [&](const OutboundHandler& n) { return n.id == bad; }));
        EXPECT_EQ(tags(read).front(), "0");
        EXPECT_EQ(tags(read).back(), QString::number(kCount - 1));
    }
    // The first wait ends as soon as a text arrives. The second has a condition that never holds,
    // so it lasts its full 100 ms and gives a duplicate report time to show up before the texts
    // are compared.
    testenv::waitUntil([&] { return !notifier.barTexts().isEmpty(); });
    testenv::waitUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(notifier.barTexts(), QStringList{QStringLiteral("Nodes that could not be read: 1 (not shown)")});
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM outbound_handlers WHERE id = ? AND config = x'ffffff'"), {bad}), 1);
    EXPECT_EQ(count("outbound_handlers"), kCount);
}

TEST_F(OutboundHandlerDaoTest, NodeByIdAndUpdateNodeFieldsAnswerNoneForAnUnknownId)
{
    const OutboundHandler stored = get(dao().insertNode(node("n")));
    EXPECT_EQ(get(dao().nodeById(stored.id))->id, stored.id);
    // Only one node is stored, so the next id is certain to be unknown. The answer is an empty
    // optional, not an error.
    EXPECT_FALSE(get(dao().nodeById(stored.id + 1)).has_value());

    NodeFields fields;
    fields.ping = 120;
    fields.pingTestTime = 1700000000;
    fields.serverIp = QStringLiteral("203.0.113.5");
    const std::optional<OutboundHandler> changed = get(dao().updateNodeFields(stored.id, fields));
    ASSERT_TRUE(changed.has_value());
    EXPECT_EQ(changed->ping, 120);
    EXPECT_EQ(changed->serverIp, QStringLiteral("203.0.113.5"));
    EXPECT_EQ(changed->speed, stored.speed) << "columns not given stay";
    EXPECT_EQ(scalar(QStringLiteral("SELECT ping_test_time FROM outbound_handlers WHERE id = ?"), {stored.id}), 1700000000);

    // An update of an unknown id must not create a row either, which the count below confirms.
    EXPECT_FALSE(get(dao().updateNodeFields(stored.id + 1, fields)).has_value());
    EXPECT_EQ(count("outbound_handlers"), 1);
}

TEST_F(OutboundHandlerDaoTest, BatchUpdatesRollBackTogether)
{
    const OutboundHandler a = get(dao().insertNode(node("a")));
    const OutboundHandler b = get(dao().insertNode(node("b")));
    NodeTestResult result;
    result.ping = 42;
    // Both nodes get the same result in one call. The ping of 42 is also the value the failed
    // batch below has to leave in place.
    result.ok = 1;
    get(dao().updateNodesTestResult({a.id, b.id}, result));
    for (qint64 id : {a.id, b.id}) {
        const OutboundHandler row = *get(dao().nodeById(id));
        EXPECT_EQ(row.ping, 42);
        EXPECT_EQ(row.ok, 1);
    }

    OutboundHandlersCompanion good;
    good.ping = 7;
    OutboundHandlersCompanion badSubscription;
    badSubscription.subId = std::optional<qint64>(999);  // no such subscription
    // The valid change stands first in the list and the one that breaks the foreign key second. If
    // the two were committed separately, node a would keep the ping of 7.
    const StoreError error = failure(dao().updateNodes({{a.id, good}, {b.id, badSubscription}}));
    EXPECT_EQ(error.primaryCode(), SQLITE_CONSTRAINT);
    EXPECT_EQ(get(dao().nodeById(a.id))->ping, 42) << "the first update is rolled back with the second";
}

TEST_F(OutboundHandlerDaoTest, ReplaceNodeWritesTheRowsValuesAndKeepsTheTestTimes)
{
    const OutboundHandler stored = get(dao().insertNode(node("n")));
    // The test time is set by a separate field update, after `stored` was read, so the row written
    // back below does not know about it.
    NodeFields times;
    times.speedTestTime = 55;
    get(dao().updateNodeFields(stored.id, times));

    OutboundHandler edited = stored;
    edited.config.edit().mutable_outbound()->set_tag("edited");
    edited.config.edit().mutable_outbound()->mutable_transport()->mutable_tls()->set_servername("cdn.example");
    edited.ok = 1;
    get(dao().replaceNode(edited));
    const OutboundHandler row = *get(dao().nodeById(stored.id));
    EXPECT_EQ(row.config->outbound().tag(), "edited");
    EXPECT_EQ(row.ok, 1);
    // The test never sets the sni column itself; it is worked out from the TLS server name when
    // the row is written.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM outbound_handlers WHERE sni = 'cdn.example'")), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT speed_test_time FROM outbound_handlers WHERE id = ?"), {stored.id}), 55);
}

TEST_F(OutboundHandlerDaoTest, DeleteNodesTakesTheirRelationsAlong)
{
    const OutboundHandler a = get(dao().insertNode(node("a")));
    const OutboundHandler b = get(dao().insertNode(node("b")));
    get(db().run([id = a.id](Connection& c) {
        c.execute(QStringLiteral("INSERT INTO selector_handler_relations (selector_name, handler_id) VALUES ('代理', ?)"), {id});
    }));

    get(dao().deleteNodes({}));
    // The empty list is an edge case of its own: it must select no node, not leave the delete
    // without a condition.
    EXPECT_EQ(count("outbound_handlers"), 2) << "an empty list deletes nothing";

    get(dao().deleteNodes({a.id}));
    EXPECT_FALSE(get(dao().nodeById(a.id)).has_value());
    EXPECT_TRUE(get(dao().nodeById(b.id)).has_value());
    // insertNode put both nodes in the default group, so after the delete only the relation of b
    // may remain.
    EXPECT_EQ(groupMembers(QStringLiteral("default")), 1);
    EXPECT_EQ(count("selector_handler_relations"), 0);
}

// Deletes 1202 ids in one call. That is above 999, the default limit of bound parameters in older
// SQLite releases, so one statement with a placeholder for each id would not work everywhere.
TEST_F(OutboundHandlerDaoTest, DeleteNodesHandlesLongLists)
{
    QList<OutboundHandler> many;
    for (int i = 0; i < 1203; ++i)
        many.push_back(node("n"));
    get(dao().insertNodesIntoGroup(many, QStringLiteral("bulk")));
    QList<qint64> ids;
    for (const OutboundHandler& n : get(dao().nodesInNodeGroup(QStringLiteral("bulk"))))
        ids << n.id;
    ASSERT_EQ(ids.size(), 1203);
    get(dao().deleteNodes(ids.mid(1)));
    // mid(1) leaves out the first id, so exactly one node must survive; zero would mean that the
    // delete reached beyond its list.
    EXPECT_EQ(count("outbound_handlers"), 1);
}

TEST_F(OutboundHandlerDaoTest, InsertNodeJoinsTheDefaultGroup)
{
    const OutboundHandler stored = get(dao().insertNode(node("n", 1, 3.5, QStringLiteral("FR"))));
    EXPECT_GT(stored.id, 0);
    EXPECT_EQ(stored.countryCode, QStringLiteral("FR"));
    EXPECT_EQ(tags(get(dao().nodesInNodeGroup(QStringLiteral("default")))), QStringList{"n"});
}

TEST_F(OutboundHandlerDaoTest, InsertNodeCreatesTheDefaultGroupWhenMissing)
{
    // Must come before the first db() call: the open hooks are built there once, and a later
    // change of the flag has no effect on the open database.
    withoutDefaultRows();
    get(dao().insertNode(node("n")));
    const QList<OutboundHandlerGroup> groups = get(dao().nodeGroups());
    // The file started without groups, so the single one found here was made by the insert.
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups.front().name, QStringLiteral("default"));
    EXPECT_FALSE(groups.front().placeOnTop);
    EXPECT_EQ(groupMembers(QStringLiteral("default")), 1);
}

TEST_F(OutboundHandlerDaoTest, InsertNodesIntoGroupStoresAllOrNone)
{
    get(dao().insertNodesIntoGroup({node("a"), node("b")}, QStringLiteral("new")));
    const QList<OutboundHandlerGroup> groups = get(dao().nodeGroups());
    // Searched by name because the default rows already contain a group, so the list holds more
    // than the new one.
    const auto created = std::find_if(groups.begin(), groups.end(), [](const auto& g) { return g.name == QStringLiteral("new"); });
    ASSERT_NE(created, groups.end());
    EXPECT_FALSE(created->placeOnTop);

    get(dao().insertNodesIntoGroup({node("c")}, QStringLiteral("new")));
    EXPECT_EQ(tags(get(dao().nodesInNodeGroup(QStringLiteral("new")))), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(get(dao().nodeGroups()).size(), groups.size()) << "an existing group only gains nodes";

    OutboundHandler orphan = node("orphan");
    orphan.subId = 999;  // no such subscription: the insert fails in the middle
    const StoreError error = failure(dao().insertNodesIntoGroup({node("d"), orphan}, QStringLiteral("other")));
    EXPECT_EQ(error.primaryCode(), SQLITE_CONSTRAINT);
    // The three are a, b and c. Node d was valid and came before the orphan, yet it may not stay.
    EXPECT_EQ(count("outbound_handlers"), 3);
    EXPECT_EQ(get(dao().nodeGroups()).size(), groups.size()) << "the group made for the batch is rolled back too";
}

TEST_F(OutboundHandlerDaoTest, AddNodesToGroupFailsWholeWhenOneIsAMemberAlready)
{
    const OutboundHandler a = get(dao().insertNode(node("a")));
    const OutboundHandler b = get(dao().insertNode(node("b")));
    get(dao().insertNodeGroup(QStringLiteral("g")));
    get(dao().addNodesToGroup(QStringLiteral("g"), {a.id}));
    // b is new and stands before the duplicate a. That the group still holds only a afterwards
    // shows that b's relation was undone too.
    const StoreError error = failure(dao().addNodesToGroup(QStringLiteral("g"), {b.id, a.id}));
    EXPECT_EQ(error.extendedCode(), SQLITE_CONSTRAINT_PRIMARYKEY);
    EXPECT_EQ(tags(get(dao().nodesInNodeGroup(QStringLiteral("g")))), QStringList{"a"});

    get(dao().addNodesToGroup(QStringLiteral("g"), {b.id, a.id}, OutboundHandlerDao::ExistingMember::skip));
    EXPECT_EQ(tags(get(dao().nodesInNodeGroup(QStringLiteral("g")))), (QStringList{"a", "b"})) << "members are skipped";
    // Skipping covers only a membership that exists already. A group that does not exist breaks
    // the foreign key, and SQLite reports that even for an insert that ignores conflicts.
    EXPECT_EQ(failure(dao().addNodesToGroup(QStringLiteral("missing"), {a.id}, OutboundHandlerDao::ExistingMember::skip)).primaryCode(),
              SQLITE_CONSTRAINT)
        << "a missing group still fails";
}

TEST_F(OutboundHandlerDaoTest, NodesOfGroupTellsTheThreeKindsApart)
{
    const Subscription sub = get(dao().insertSubscription(subscription(QStringLiteral("s"), QStringLiteral("https://sub.example/x"))));
    OutboundHandler fromSub = node("from-sub");
    fromSub.subId = sub.id;
    get(dao().insertNodesIntoGroup({fromSub}, QStringLiteral("g")));
    get(dao().insertNode(node("plain")));

    // Only the name is filled in, so the group is looked up by name and need not come from the
    // database.
    OutboundHandlerGroup group;
    group.name = QStringLiteral("default");
    EXPECT_EQ(tags(get(dao().nodesOfGroup(group))), QStringList{"plain"});
    EXPECT_EQ(tags(get(dao().nodesOfGroup(SubscriptionGroup(sub)))), QStringList{"from-sub"});
    // Two nodes are stored, yet this kind yields an empty list. Callers that want every node must
    // use queryNodes without conditions.
    EXPECT_TRUE(get(dao().nodesOfGroup(AllNodesGroup{})).isEmpty());
}

TEST_F(OutboundHandlerDaoTest, NodeGroupsAreInsertedMarkedAndDeletedWithTheirRelations)
{
    WatchRecorder<OutboundHandlerGroup> groups(dao().watchNodeGroups());
    ASSERT_TRUE(groups.waitFor(1));
    EXPECT_EQ(groups.rows.size(), 1) << "the default group";

    get(dao().insertNodeGroup(QStringLiteral("g")));
    ASSERT_TRUE(groups.waitFor(2));
    EXPECT_EQ(groups.rows.size(), 2);
    EXPECT_EQ(failure(dao().insertNodeGroup(QStringLiteral("g"))).extendedCode(), SQLITE_CONSTRAINT_PRIMARYKEY);

    EXPECT_TRUE(get(dao().setNodeGroupPlaceOnTop(QStringLiteral("g"), true)).placeOnTop);
    // A missing group fails with the "no element" error instead of passing silently as an update
    // of zero rows.
    EXPECT_TRUE(isNoElement(failure(dao().setNodeGroupPlaceOnTop(QStringLiteral("missing"), true))));

    const OutboundHandler n = get(dao().insertNode(node("n")));
    get(dao().addNodesToGroup(QStringLiteral("g"), {n.id}));
    get(db().run([](Connection& c) {
        c.execute(QStringLiteral("INSERT INTO selector_handler_group_relations (selector_name, group_name) VALUES ('代理', 'g')"));
    }));
    // Subscribed after the relation was written, so the first delivery includes it and the second
    // can only come from a later change.
    WatchRecorder<SelectorHandlerGroupRelation> selectorGroups(managers().selectorHandlerGroupRelations().watch());
    ASSERT_TRUE(selectorGroups.waitFor(1));
    // Marking the group and adding a node may have caused further deliveries, and their number is
    // not fixed. The count is therefore taken once things are quiet, and the delete is awaited as
    // the delivery after it.
    const int seen = groups.settle();

    get(dao().deleteNodeGroup(QStringLiteral("g")));
    ASSERT_TRUE(groups.waitFor(seen + 1));
    ASSERT_TRUE(selectorGroups.waitFor(2)) << "the cascade reaches the selector relations' watchers";
    EXPECT_TRUE(selectorGroups.rows.isEmpty());
    EXPECT_EQ(groupMembers(QStringLiteral("g")), 0);
    EXPECT_TRUE(get(dao().nodeById(n.id)).has_value()) << "the nodes stay";
}

TEST_F(OutboundHandlerDaoTest, SubscriptionsAreInsertedUpdatedAndFoundByName)
{
    const Subscription s = get(dao().insertSubscription(subscription(QStringLiteral("mine"), QStringLiteral("https://sub.example/t?token=1"))));
    EXPECT_GT(s.id, 0);
    EXPECT_EQ(s.website, QString()) << "defaults filled in";
    // The name differs and the link is the same, so it is the link that must be unique. Names may
    // repeat, which is why subscriptionsByName returns a list.
    EXPECT_EQ(failure(dao().insertSubscription(subscription(QStringLiteral("again"), QStringLiteral("https://sub.example/t?token=1"))))
                  .extendedCode(),
              SQLITE_CONSTRAINT_UNIQUE);

    SubscriptionFields fields;
    fields.placeOnTop = true;
    fields.name = QStringLiteral("renamed");
    const Subscription changed = get(dao().updateSubscription(s.id, fields));
    EXPECT_TRUE(changed.placeOnTop);
    EXPECT_EQ(changed.link, s.link);
    EXPECT_TRUE(isNoElement(failure(dao().updateSubscription(s.id + 1, fields))));

    EXPECT_EQ(get(dao().subscriptionsByName(QStringLiteral("renamed"))).size(), 1);
    EXPECT_TRUE(get(dao().subscriptionsByName(QStringLiteral("Renamed"))).isEmpty()) << "exact match only";
}

TEST_F(OutboundHandlerDaoTest, LeastRecentlyUpdatedSubscription)
{
    // With no subscriptions stored the answer is an empty optional, not an error.
    EXPECT_FALSE(get(dao().leastRecentlyUpdatedSubscription()).has_value());
    get(dao().insertSubscription(subscription(QStringLiteral("new"), QStringLiteral("https://a.example/"), 3000)));
    get(dao().insertSubscription(subscription(QStringLiteral("old"), QStringLiteral("https://b.example/"), 1000)));
    get(dao().insertSubscription(subscription(QStringLiteral("mid"), QStringLiteral("https://c.example/"), 2000)));
    // The times were inserted as 3000, 1000, 2000. The oldest is neither the first nor the last
    // row, so plain insertion order in either direction would give a wrong name.
    EXPECT_EQ(get(dao().leastRecentlyUpdatedSubscription())->name, QStringLiteral("old"));
}

TEST_F(OutboundHandlerDaoTest, DeleteSubscriptionTakesItsNodesWithForeignKeysOnOrOff)
{
    // Both passes use the same database. The kept node is deleted at the end of each, so the
    // second pass again expects "kept" exactly once.
    for (bool foreignKeys : {true, false}) {
        SCOPED_TRACE(foreignKeys ? "foreign keys on" : "foreign keys off");
        get(db().run([foreignKeys](Connection& c) {
            // The setting belongs to the connection and SQLite ignores it inside a transaction.
            // With it off nothing cascades, so the nodes of the subscription go only if the DAO
            // deletes them itself.
            c.execute(foreignKeys ? QStringLiteral("PRAGMA foreign_keys = ON") : QStringLiteral("PRAGMA foreign_keys = OFF"));
        }));
        const QString link = QStringLiteral("https://sub.example/%1").arg(foreignKeys);
        const Subscription sub = get(dao().insertSubscription(subscription(QStringLiteral("s"), link)));
        OutboundHandler fromSub = node("from-sub");
        fromSub.subId = sub.id;
        get(dao().insertNodesIntoGroup({fromSub, fromSub}, QStringLiteral("default")));
        const OutboundHandler kept = get(dao().insertNode(node("kept")));

        // Both watches start after the inserts, so their first delivery shows the complete state
        // and the second one reflects the delete.
        WatchRecorder<SubscriptionGroup> subscriptions(dao().watchSubscriptions());
        WatchRecorder<OutboundHandler> nodes(managers().outboundHandlers().watch());
        ASSERT_TRUE(subscriptions.waitFor(1));
        ASSERT_TRUE(nodes.waitFor(1));
        EXPECT_EQ(subscriptions.rows.size(), 1);

        get(dao().deleteSubscription(sub.id));
        ASSERT_TRUE(subscriptions.waitFor(2));
        ASSERT_TRUE(nodes.waitFor(2));
        EXPECT_TRUE(subscriptions.rows.isEmpty());
        EXPECT_EQ(tags(nodes.rows), QStringList{"kept"});
        get(dao().deleteNodes({kept.id}));
    }
}

TEST_F(OutboundHandlerDaoTest, WatchSubscriptionsSeesTheCoresWritesOnceReported)
{
    WatchRecorder<SubscriptionGroup> subscriptions(dao().watchSubscriptions());
    ASSERT_TRUE(subscriptions.waitFor(1));
    EXPECT_TRUE(subscriptions.rows.isEmpty());

    // The core writes the shared file through a connection of its own.
    sqlite3* core = nullptr;
    // Opened without the create flag, so the file must exist already; the watch above has made the
    // store open it.
    ASSERT_EQ(sqlite3_open_v2(path().toUtf8().constData(), &core, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(core,
                           "INSERT INTO subscriptions (name, link, last_update, last_success_update) "
                           "VALUES ('core', 'https://core.example/', 1, 1)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close_v2(core);
    // SQLite does not tell one connection of another's commits, so after the quiet period the
    // count must still be the initial delivery.
    EXPECT_EQ(subscriptions.settle(), 1) << "unseen until reported";

    // Stands for the report that follows the core's write. The kind says update although a row was
    // inserted; naming the table is enough to make the watch read again.
    db().notifyUpdates({{QStringLiteral("subscriptions"), ChangeKind::update}});
    ASSERT_TRUE(subscriptions.waitFor(2));
    ASSERT_EQ(subscriptions.rows.size(), 1);
    EXPECT_EQ(subscriptions.rows.front().name, QStringLiteral("core"));
}

}  // namespace
}  // namespace kaliro::store::daotest
