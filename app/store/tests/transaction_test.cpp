#include "store_fixture.h"

#include <QElapsedTimer>
#include <QThread>

namespace kaliro::store::testing {
namespace {

using TransactionTest = StoreTest;

OutboundHandlerGroupsCompanion group(const QString& name)
{
    OutboundHandlerGroupsCompanion c;
    c.name = name;
    return c;
}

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
    QFuture<void> slow = db().transaction([](Connection& c) {
        c.insert(group("first-1"));
        QThread::msleep(150);
        c.insert(group("first-2"));
    });
    QFuture<qint64> other = db().insert(group("second"));
    get(slow);
    get(other);
    RawConnection raw(path());
    EXPECT_EQ(raw.integer("SELECT rowid FROM outbound_handler_groups WHERE name = 'second'"), 3);
}

TEST_F(TransactionTest, AWriteWaitsForTheLockOfAnotherConnection)
{
    get(db().run([](Connection&) {}));
    RawConnection core(path());
    ASSERT_EQ(core.exec("BEGIN IMMEDIATE"), SQLITE_OK);
    QElapsedTimer timer;
    timer.start();
    QFuture<qint64> write = db().insert(group("waited"));
    QThread::msleep(300);
    EXPECT_FALSE(write.isFinished());
    ASSERT_EQ(core.exec("COMMIT"), SQLITE_OK);
    EXPECT_GT(get(write), 0);
    EXPECT_GE(timer.elapsed(), 300);

    // Held for longer than the busy timeout: the write fails as busy.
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
