#include "store_fixture.h"

#include <latch>

namespace kaliro::store::testing {
namespace {

using TransactionTest = StoreTest;

QStringList groupNames(AppDatabase& db)
{
    QStringList names;
    for (const OutboundHandlerGroup& g : get(db.select(Query<OutboundHandlerGroupsTable>().orderBy(OutboundHandlerGroupsTable().name.asc()))))
        names << g.name;
    return names;
}

TEST_F(TransactionTest, ABodyThatThrowsLeavesNothingBehind)
{
    const QString error = failure(db().transaction([](Connection& c) {
        c.insert(group("a"));
        c.insert(group("b"));
        throw StoreError(QStringLiteral("changed my mind"));
    })).message();
    EXPECT_EQ(error, "changed my mind");
    EXPECT_EQ(groupNames(db()), QStringList{});

    // A failed inner step rolls back to its savepoint; the rest commits.
    get(db().transaction([](Connection& c) {
        c.insert(group("kept"));
        try {
            c.transaction([&] {
                c.insert(group("dropped"));
                c.insert(group("kept"));  // primary key clash
            });
        } catch (const StoreError&) {
        }
    }));
    EXPECT_EQ(groupNames(db()), QStringList{"kept"});
}

TEST_F(TransactionTest, NoOtherCallerLandsInsideATransaction)
{
    // The other insert is submitted while the transaction is between its two
    // statements, and the body waits until it has been.
    std::latch inside(1);
    std::latch submitted(1);
    QFuture<void> slow = db().transaction([&](Connection& c) {
        c.insert(group("first-1"));
        inside.count_down();
        submitted.wait();
        c.insert(group("first-2"));
    });
    inside.wait();
    QFuture<qint64> other = db().insert(group("second"));
    submitted.count_down();
    get(slow);
    get(other);
    RawConnection raw(path());
    EXPECT_EQ(raw.integer("SELECT rowid FROM outbound_handler_groups WHERE name = 'second'"), 3);
}

TEST_F(TransactionTest, AWriteWaitsForTheLockOfAnotherConnection)
{
    get(db().run([](Connection&) {}));
    RawConnection core(path());
    // Like the core's, it waits out a lock the store holds for a moment (its
    // connection reading while it retries the write) instead of failing its commit.
    sqlite3_busy_timeout(core.handle, 10000);
    ASSERT_EQ(core.exec("BEGIN IMMEDIATE"), SQLITE_OK);
    // The worker has reached the write once the job before it ran: the write cannot
    // finish while the lock is held, and goes through once it is released.
    std::latch reached(1);
    db().run([&](Connection&) { reached.count_down(); });
    QFuture<qint64> write = db().insert(group("waited"));
    reached.wait();
    EXPECT_FALSE(write.isFinished());
    ASSERT_EQ(core.exec("COMMIT"), SQLITE_OK);
    EXPECT_GT(get(write), 0);

    // Held for longer than the busy timeout and the retries: the write fails as busy.
    OpenHooks h = hooks();
    h.busyRetryLimit = std::chrono::milliseconds(0);
    reopen(h);
    get(db().run([](Connection&) {}));
    ASSERT_EQ(core.exec("BEGIN IMMEDIATE"), SQLITE_OK);
    EXPECT_EQ(failure(db().insert(group("late"))).extendedCode() & 0xff, SQLITE_BUSY);
    core.exec("ROLLBACK");
}

TEST_F(TransactionTest, AReadTransactionRefusesWrites)
{
    EXPECT_EQ(failure(db().read([](Connection& c) { return c.insert(group("x")); })).message(),
              "A write was attempted inside a read transaction");
    EXPECT_EQ(groupNames(db()), QStringList{});
}

}  // namespace
}  // namespace kaliro::store::testing
