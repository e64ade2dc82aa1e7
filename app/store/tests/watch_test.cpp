/*
 * Tests when a watch emits: once on subscribing, again after a change to a table its query reads,
 * and with an error when a row cannot be read. Each test subscribes a Recorder, waits for the
 * first outcome, then writes and compares the running total of results. Tests that expect no
 * re-run process pending events first, so that a late result would still be counted.
 */
#include "store_fixture.h"

#include <QObject>

namespace kaliro::store::testing {
namespace {

using WatchTest = StoreTest;

// Keeps what a watch emitted, on the test's thread.
template <typename R>
struct Recorder {
    QObject context;
    std::vector<QList<R>> results;
    std::vector<QString> errors;
    // Declared last, so the vectors the callbacks fill exist before the subscription starts and
    // outlive it.
    StreamSubscription subscription;

    // The callbacks hold `this`, so a recorder has to stay at its address; its QObject member
    // already rules out copying and moving.
    explicit Recorder(const Watch<R>& watch)
        : subscription(watch.subscribe(
              &context, [this](const QList<R>& rows) { results.push_back(rows); },
              [this](const StoreError& e) { errors.push_back(e.message()); }))
    {
    }
    // `count` is the total since subscribing, not the number of new results: 1 stands for the
    // initial result, 2 for the first re-run.
    bool waitForCount(std::size_t count)
    {
        return testenv::waitUntil([&] { return results.size() >= count; });
    }
};

SubscriptionsCompanion subscription(const QString& link)
{
    SubscriptionsCompanion c;
    c.name = QStringLiteral("s");
    c.link = link;
    c.lastUpdate = 1;
    c.lastSuccessUpdate = 1;
    return c;
}

TEST_F(WatchTest, ReRunsAfterWritesOfItsTablesOnly)
{
    Watch<Subscription> watch = db().watch(Query<SubscriptionsTable>());
    Recorder<Subscription> recorder(watch);
    // Without this wait the first run could already see the row inserted next, and a second result
    // would prove nothing.
    ASSERT_TRUE(recorder.waitForCount(1));
    EXPECT_TRUE(recorder.results.back().isEmpty());

    get(db().insert(subscription("https://h/1")));
    ASSERT_TRUE(recorder.waitForCount(2));
    EXPECT_EQ(recorder.results.back().size(), 1);

    // Another table, an update that changed nothing, a rolled-back insert: no re-run.
    OutboundHandlerGroupsCompanion group;
    group.name = QStringLiteral("g");
    get(db().insert(group));
    // This update names the watched table, but id 999 matches no row, so there is no change to
    // report.
    SubscriptionsCompanion rename;
    rename.name = QStringLiteral("renamed");
    SubscriptionsTable s;
    get(db().update(Query<SubscriptionsTable>().where(s.id == 999), rename));
    // The throw comes after the insert, so a change did happen inside the transaction and must be
    // dropped with the rollback.
    failure(db().transaction([](Connection& c) {
        c.insert(subscription("https://h/2"));
        throw StoreError(QStringLiteral("no"));
    }));
    get(db().run([](Connection&) {}));
    // Lets a result that was wrongly queued for this thread arrive before the total is checked.
    testenv::drainEvents(20);
    EXPECT_EQ(recorder.results.size(), 2u);
}

TEST_F(WatchTest, CascadedDeletesWakeTheChildTablesWatches)
{
    const qint64 sub = get(db().insert(subscription("https://h/1")));
    OutboundHandlersCompanion node;
    node.config = HandlerConfig();
    node.subId = sub;
    get(db().insert(node));

    Watch<OutboundHandler> nodes = db().watch(Query<OutboundHandlersTable>());
    Recorder<OutboundHandler> recorder(nodes);
    ASSERT_TRUE(recorder.waitForCount(1));
    EXPECT_EQ(recorder.results.back().size(), 1);

    // The delete names only subscriptions, while the watch reads only outbound handlers, so a
    // second result can come only through the cascade.
    SubscriptionsTable s;
    get(db().remove(Query<SubscriptionsTable>().where(s.id == sub)));
    ASSERT_TRUE(recorder.waitForCount(2));
    EXPECT_TRUE(recorder.results.back().isEmpty());
}

TEST_F(WatchTest, SeesTheCoresWritesOnlyWhenTheyAreReported)
{
    Watch<Subscription> watch = db().watch(Query<SubscriptionsTable>());
    Recorder<Subscription> recorder(watch);
    ASSERT_TRUE(recorder.waitForCount(1));

    // Writes through its own connection, past `db()`, so the store gets no report of the change.
    RawConnection core(path());
    ASSERT_EQ(core.exec("INSERT INTO subscriptions (name, link, last_update, last_success_update) VALUES ('c', 'https://c/1', 1, 1)"),
              SQLITE_OK);
    testenv::drainEvents(20);
    EXPECT_EQ(recorder.results.size(), 1u);

    // The kind says update although the row was inserted; the re-run reads the table afresh and
    // finds the row either way.
    db().notifyUpdates({{QStringLiteral("subscriptions"), ChangeKind::update}});
    ASSERT_TRUE(recorder.waitForCount(2));
    EXPECT_EQ(recorder.results.back().size(), 1);
}

TEST_F(WatchTest, AQueryThatFailsReportsItsError)
{
    get(db().run([](Connection&) {}));
    RawConnection core(path());
    // SQLite stores the one-byte blob without complaint; it fails only when the watch's query
    // reads it back as a config.
    ASSERT_EQ(core.exec("INSERT INTO handler_selectors (name, config) VALUES ('bad', x'ff')"), SQLITE_OK);
    Watch<HandlerSelector> watch = db().watch(Query<HandlerSelectorsTable>());
    Recorder<HandlerSelector> recorder(watch);
    ASSERT_TRUE(testenv::waitUntil([&] { return !recorder.errors.empty(); }));
    EXPECT_TRUE(recorder.errors.front().startsWith("Cannot read column config of handler_selectors row 1"));
}

}  // namespace
}  // namespace kaliro::store::testing
