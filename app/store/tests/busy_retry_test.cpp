#include "store_fixture.h"

#include <QProcess>

namespace kaliro::store::testing {
namespace {

using BusyRetryTest = StoreTest;

// The core writes the same file without pause for longer than the busy timeout
// (bounded: 2 s or 100,000 transactions); no single lock of it lasts that long.
// Writes and reads one after the other meanwhile all get through.
TEST_F(BusyRetryTest, WritesAndReadsGetThroughAProcessThatWritesContinuously)
{
    get(db().run([](Connection&) {}));
    QProcess core;
    core.start(QStringLiteral(KALIRO_STORE_LOCK_CHURN), {path(), QStringLiteral("100000"), QStringLiteral("2000")});
    ASSERT_TRUE(core.waitForReadyRead(30000)) << core.errorString().toStdString();
    ASSERT_EQ(core.readLine().trimmed(), "ready");

    int written = 0;
    for (; core.state() == QProcess::Running && written < 100; ++written) {
        SCOPED_TRACE(written);
        ASSERT_EQ(testenv::failureOf(db().insert(group(QStringLiteral("single-%1").arg(written)))).toStdString(), "");
        ASSERT_EQ(testenv::failureOf(db().read([](Connection& c) { return c.select(Query<OutboundHandlerGroupsTable>()).size(); }))
                      .toStdString(),
                  "");
    }
    ASSERT_EQ(testenv::failureOf(db().transaction([](Connection& c) {
                  c.insert(group(QStringLiteral("batch-1")));
                  c.insert(group(QStringLiteral("batch-2")));
              })).toStdString(),
              "");

    core.waitForFinished(30000);  // false when it has finished already
    ASSERT_EQ(core.state(), QProcess::NotRunning);
    EXPECT_EQ(core.exitCode(), 0);
    EXPECT_TRUE(core.readAll().trimmed().startsWith("done "));
    RawConnection raw(path());
    EXPECT_EQ(raw.integer("SELECT count(*) FROM outbound_handler_groups"), written + 2);
    EXPECT_GT(raw.integer("SELECT count(*) FROM dns_records"), 0);
}

// A reader of the core keeps the store's COMMIT from taking the exclusive lock. The
// commit is tried again with the transaction still open, and its write is kept.
TEST_F(BusyRetryTest, ABusyCommitIsTriedAgainWithItsWritesInPlace)
{
    // Without SQLite's own waiting every busy COMMIT comes back at once.
    get(db().run([](Connection& c) { c.execute(QStringLiteral("PRAGMA busy_timeout = 0")); }));
    RawConnection reader(path());
    ASSERT_EQ(reader.exec("BEGIN; SELECT count(*) FROM outbound_handler_groups;"), SQLITE_OK);

    QFuture<qint64> write = db().insert(group(QStringLiteral("kept")));
    // A committing connection holds the pending lock, which refuses new readers.
    RawConnection probe(path());
    ASSERT_TRUE(testenv::waitUntil([&] {
        const int rc = probe.exec("BEGIN; SELECT count(*) FROM subscriptions;");
        probe.exec("ROLLBACK");
        return rc == SQLITE_BUSY;
    }));
    EXPECT_FALSE(write.isFinished());
    ASSERT_EQ(reader.exec("COMMIT"), SQLITE_OK);
    EXPECT_EQ(testenv::failureOf(write).toStdString(), "");
    EXPECT_EQ(reader.integer("SELECT count(*) FROM outbound_handler_groups WHERE name = 'kept'"), 1);
}

}  // namespace
}  // namespace kaliro::store::testing
