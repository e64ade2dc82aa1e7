/*
 * Checks what opening the store does to its file: creation, upgrade, default rows, refusal and
 * retry. A typical test leaves a file in a known state, puts callbacks and short pauses into an
 * OpenHooks, hands it to reopen and then runs a statement, because the first job is what opens the
 * file. The answer is compared with the reports, log lines and message bars that the fixture
 * collected. What the file holds afterwards is read through a RawConnection or as plain bytes,
 * mostly after close(). Counters changed by hooks are atomic, since the hooks run on the store's
 * worker while the test thread reads them.
 */
#include "app/base/app_directories.h"
#include "app/base/app_logger.h"
#include "app/base/localization.h"
#include "app/base/recording_notifier.h"
#include "app/base/report_error.h"
#include "app/store/init_database.h"
#include "store_fixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace kaliro::store::testing {
namespace {

// Records reports and log lines, shows message bars, and picks a language.
class LifecycleTest : public StoreTest {
protected:
    void SetUp() override
    {
        // Each setter returns the sink it replaces, which TearDown puts back. The lambdas capture
        // this and may be called from the store's worker, so they append under the mutex.
        m_previousSink = setErrorReportSink([this](const QString& tag, const QString& error) {
            std::lock_guard lock(m_mutex);
            m_reports << tag + QStringLiteral(": ") + error;
        });
        m_previousLogSink = appLogger().setSink([this](const LogEntry& entry) {
            std::lock_guard lock(m_mutex);
            m_logs << entry.message;
        });
        // The filter is opened fully because tests count log lines exactly; a line filtered out by
        // level would make those counts too low.
        m_previousFilter = appLogger().filter();
        appLogger().setFilter(LogLevel::all);
        setCurrentLocalizations(AppLocalizations{Language::english});
    }
    void TearDown() override
    {
        // The database is closed before the sinks are restored, so that a job still under way
        // reports to this fixture and not to the previous sink. The sinks must be gone before the
        // fixture is, because they hold its address.
        close();
        setErrorReportSink(m_previousSink);
        appLogger().setSink(m_previousLogSink);
        appLogger().setFilter(m_previousFilter);
        setCurrentLocalizations(std::nullopt);
    }
    // Returns a copy made under the lock, so a caller can compare or join it while the worker goes
    // on appending. The list is not emptied by reading or by a reopen: counts in a test add up
    // over all its opens.
    QStringList reports()
    {
        std::lock_guard lock(m_mutex);
        return m_reports;
    }
    QStringList logs()
    {
        std::lock_guard lock(m_mutex);
        return m_logs;
    }
    // A file as an older build or another program left it.
    void prepareFile(const char* sql)
    {
        RawConnection raw(path());
        ASSERT_EQ(raw.exec(sql), SQLITE_OK);
    }
    // Needs both owner bits and none of the four group and other bits: 0600 passes, 0640 fails for
    // group read, 0400 fails for the lacking owner write. Execute bits are not looked at.
    bool ownerOnly(const QString& file)
    {
        const QFileDevice::Permissions p = QFileInfo(file).permissions();
        return (p & (QFileDevice::ReadOwner | QFileDevice::WriteOwner)) == (QFileDevice::ReadOwner | QFileDevice::WriteOwner)
               && !(p & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther));
    }
    // The foreign_keys setting belongs to a connection and not to the file, so it has to be asked
    // on the store's own connection; a RawConnection would only tell its own setting. The result
    // stays -1 if no row arrives. As the first job after reopen it also opens the file, and tests
    // rely on the default rows having been tried when it returns.
    qint64 foreignKeys()
    {
        return get(db().run([](Connection& c) {
            qint64 on = -1;
            c.query(QStringLiteral("PRAGMA foreign_keys"), {}, [&](sqlite3_stmt* s) { on = sqlite3_column_int64(s, 0); });
            return on;
        }));
    }

    RecordingNotifier m_notifier;
    // Guards m_reports and m_logs, which the sinks fill and the test thread reads.
    std::mutex m_mutex;
    QStringList m_reports;
    QStringList m_logs;
    ErrorReportSink m_previousSink;
    AppLogger::Sink m_previousLogSink;
    LogLevel m_previousFilter = LogLevel::off;
};

TEST_F(LifecycleTest, ANewFileIsCreatedOwnerOnlyWithTablesDefaultsAndForeignKeys)
{
    // Counts calls of the hook and inserts nothing, so the tests see how often default rows are
    // due without depending on their content.
    std::atomic<int> defaults = 0;
    OpenHooks h = hooks();
    h.insertDefaultData = [&](sqlite3*) { ++defaults; };
    reopen(h);
    EXPECT_EQ(foreignKeys(), 1);
    EXPECT_TRUE(ownerOnly(path()));
    EXPECT_EQ(defaults, 1);
    close();
    // Every open writes the default rows again.
    reopen(h);
    EXPECT_EQ(foreignKeys(), 1);
    EXPECT_EQ(defaults, 2);
    EXPECT_TRUE(reports().isEmpty()) << reports().join('\n').toStdString();
}

TEST_F(LifecycleTest, AFailedCreationIsNotRecordedAndIsTriedAgainNextStart)
{
    // An index that takes the name of a table makes its creation fail.
    prepareFile("CREATE TABLE other (x); CREATE INDEX dns_servers ON other (x);");
    QElapsedTimer timer;
    timer.start();
    OpenHooks h = hooks();
    h.createRetryPause = std::chrono::milliseconds(100);
    reopen(h);
    EXPECT_FALSE(failure(db().select(Query<SubscriptionsTable>())).message().isEmpty());
    // Three attempts with a pause of 100 ms for each give the 300 ms; pausing only between
    // attempts would give 200.
    EXPECT_GE(timer.elapsed(), 300);
    EXPECT_EQ(logs().count("onCreate createAll"), 3 + 1);  // each attempt, and the report of the last
    EXPECT_EQ(reports(), QStringList{"onCreate createAll: there is already an index named dns_servers (code 1)"});
    // The bar may appear later than the answer to the statement, so it is waited for and not read
    // at once.
    ASSERT_TRUE(testenv::waitUntil([&] { return !m_notifier.barTexts().isEmpty(); }));
    EXPECT_EQ(m_notifier.barTexts(), QStringList{"Failed to create database tables: there is already an index named dns_servers (code 1)"});
    close();
    {
        RawConnection raw(path());
        // Version 0 is what SQLite gives a file that was never stamped. With the tables rolled
        // back as well, the next open takes the file for a new one and creates everything again,
        // which works once the index that holds the name is dropped.
        EXPECT_EQ(raw.integer("PRAGMA user_version"), 0);
        EXPECT_EQ(raw.integer("SELECT count(*) FROM sqlite_master WHERE name = 'subscriptions'"), 0);
        raw.exec("DROP INDEX dns_servers");
    }
    reopen(hooks());
    // An empty result still proves the creation, since selecting from a table that does not exist
    // would fail.
    EXPECT_EQ(get(db().select(Query<SubscriptionsTable>())).size(), 0);
}

TEST_F(LifecycleTest, AnUpgradeRunsOnACopyKeptUntilItCommits)
{
    prepareFile("CREATE TABLE legacy (x); INSERT INTO legacy VALUES (42); PRAGMA user_version = 3;");
    const QString copy = DatabaseOpener::backupPath(path(), 3);
    std::atomic<int> from = 0;
    std::atomic<int> keysDuringUpgrade = -1;
    std::atomic<bool> copyWasOwnerOnly = false;
    std::atomic<int> copiedRows = -1;
    std::atomic<int> defaults = 0;
    OpenHooks h = hooks();
    // Stands in for the real migration and looks around from inside it. The copy has to be
    // examined here, because it is deleted once the upgrade has committed.
    h.migrateSchema = [&](sqlite3* handle, int fromVersion) {
        from = fromVersion;
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(handle, "PRAGMA foreign_keys", -1, &s, nullptr);
        sqlite3_step(s);
        // SQLite ignores a change of foreign_keys inside a transaction, so a 0 here means that the
        // checks were switched off before the upgrade's transaction began. They are on again by
        // the time foreignKeys() asks.
        keysDuringUpgrade = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
        copyWasOwnerOnly = ownerOnly(copy);
        RawConnection backup(copy);
        // Reading 42 shows that the copy is complete and readable before the first step of the
        // migration changes the file.
        copiedRows = int(backup.integer("SELECT x FROM legacy"));
        for (const TableDef* table : allTables())
            sqlite3_exec(handle, table->createStatement().toUtf8().constData(), nullptr, nullptr, nullptr);
    };
    h.insertDefaultData = [&](sqlite3*) { ++defaults; };
    reopen(h);
    EXPECT_EQ(foreignKeys(), 1);
    EXPECT_EQ(from, 3);
    EXPECT_EQ(keysDuringUpgrade, 0);
    EXPECT_TRUE(copyWasOwnerOnly);
    EXPECT_EQ(copiedRows, 42);
    EXPECT_EQ(defaults, 1);
    EXPECT_FALSE(QFileInfo::exists(copy));
    RawConnection raw(path());
    // The hook never sets user_version, so going from 3 to 6 is the opener's work after the hook
    // returns.
    EXPECT_EQ(raw.integer("PRAGMA user_version"), 6);
}

TEST_F(LifecycleTest, AnUpgradeThatDropsSecretsLeavesNoTraceOfThemInTheFile)
{
    // Enough rows that the freed pages are not all taken again by the new tables.
    prepareFile("CREATE TABLE ssh_servers_v1 (password TEXT);"
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500)"
                " INSERT INTO ssh_servers_v1 SELECT 'HUNTER2-SECRET-PASSWORD-' || i FROM n;"
                "PRAGMA user_version = 1;");
    // Dropping a table only puts its pages on the free list, where the old bytes can stay. The 500
    // rows hold 24 characters and one to three digits each, about 13 kB of text, which is more
    // than three pages of 4096 bytes.
    OpenHooks h = hooks();
    // The answer depends on the version the upgrade starts from; here only version 1 counts as
    // holding secrets.
    h.upgradeDropsSecrets = [](int fromVersion) { return fromVersion == 1; };
    h.migrateSchema = [](sqlite3* handle, int) {
        sqlite3_exec(handle, "DROP TABLE ssh_servers_v1", nullptr, nullptr, nullptr);
        for (const TableDef* table : allTables())
            sqlite3_exec(handle, table->createStatement().toUtf8().constData(), nullptr, nullptr, nullptr);
    };
    reopen(h);
    EXPECT_EQ(foreignKeys(), 1);
    close();
    for (const QString& file : {path(), DatabaseOpener::backupPath(path(), 1)}) {
        QFile f(file);
        // The copy should be gone by now, so a file that does not open is passed over; its absence
        // is checked separately below.
        if (f.open(QIODevice::ReadOnly)) {
            EXPECT_FALSE(f.readAll().contains("HUNTER2-SECRET-PASSWORD")) << file.toStdString();
        }
    }
    EXPECT_FALSE(QFileInfo::exists(DatabaseOpener::backupPath(path(), 1)));
}

TEST_F(LifecycleTest, CopiesLeftByUpgradesThatCommittedGoAtTheNextOpen)
{
    // The process ended after an upgrade's commit and before it deleted its copy: the
    // file is at version 6, and the copy of version 1 still holds the SSH passwords.
    get(db().run([](Connection&) {}));
    close();
    // Versions 1 and 5 lie below the current 6, so their copies are leftovers of finished
    // upgrades. The two in the next list must survive: one carries version 6 itself, the other
    // belongs to a database with a different name. Nothing reads the content, so plain text will
    // do.
    const QStringList leftovers{DatabaseOpener::backupPath(path(), 1), DatabaseOpener::backupPath(path(), 5)};
    const QStringList others{DatabaseOpener::backupPath(path(), 6), m_dir.filePath(QStringLiteral("other.sqlite.backup-v1"))};
    for (const QString& file : leftovers + others) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("HUNTER2-SECRET-PASSWORD");
    }
    reopen(hooks());
    get(db().run([](Connection&) {}));
    for (const QString& file : leftovers)
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
    for (const QString& file : others)
        EXPECT_TRUE(QFileInfo::exists(file)) << "not a copy of an upgrade to this version: " << file.toStdString();
    EXPECT_TRUE(reports().isEmpty()) << reports().join('\n').toStdString();
}

TEST_F(LifecycleTest, AFailedUpgradeKeepsTheOldFileAndEveryOperationNamesTheCopy)
{
    prepareFile("CREATE TABLE legacy (x); PRAGMA user_version = 2;");
    const QString copy = DatabaseOpener::backupPath(path(), 2);
    std::atomic<int> defaults = 0;
    OpenHooks h = hooks();
    h.migrateSchema = [](sqlite3* handle, int) {
        // Makes a change before failing, so the test can tell a rollback from an upgrade that
        // never started: half_done must be missing afterwards and the version still 2.
        sqlite3_exec(handle, "CREATE TABLE half_done (x)", nullptr, nullptr, nullptr);
        throw StoreError(QStringLiteral("step 2 failed"));
    };
    h.insertDefaultData = [&](sqlite3*) { ++defaults; };
    reopen(h);
    const QString expected = QStringLiteral("Upgrading the database failed (step 2 failed). A copy of the database from before the upgrade is at ")
                             + QDir::toNativeSeparators(copy);
    EXPECT_EQ(failure(db().select(Query<SubscriptionsTable>())).message(), expected);
    setCurrentLocalizations(AppLocalizations{Language::chinese});
    EXPECT_EQ(failure(db().insert(OutboundHandlerGroupsCompanion{})).message(), expected);  // decided once, at the open
    // After a failed upgrade no default rows are written, as the tables they belong in may not
    // exist in the old schema.
    EXPECT_EQ(defaults, 0);
    EXPECT_EQ(reports(), QStringList{"onUpgrade: step 2 failed"});
    EXPECT_TRUE(QFileInfo::exists(copy));
    EXPECT_TRUE(ownerOnly(copy));
    close();
    {
        RawConnection raw(path());
        EXPECT_EQ(raw.integer("PRAGMA user_version"), 2);
        EXPECT_EQ(raw.integer("SELECT count(*) FROM sqlite_master WHERE name = 'half_done'"), 0);
    }
    // The next start tries again (in Chinese this time).
    reopen(h);
    // The version is still 2, so this second attempt uses the same path for its copy and has to
    // cope with the one already there. The message follows the language set before this open.
    EXPECT_EQ(failure(db().select(Query<SubscriptionsTable>())).message(),
              QStringLiteral("数据库升级失败（step 2 failed）。升级前的数据库副本保存在 ") + QDir::toNativeSeparators(copy));
}

TEST_F(LifecycleTest, AFileOfANewerVersionIsNeverWritten)
{
    prepareFile("PRAGMA user_version = 7;");
    // Taken before the store touches the file, so that the comparison at the end covers each byte,
    // the header included. Version 7 is one above the current 6.
    const QByteArray before = [&] {
        QFile f(path());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    std::atomic<int> calls = 0;
    OpenHooks h = hooks();
    h.migrateSchema = [&](sqlite3*, int) { ++calls; };
    h.insertDefaultData = [&](sqlite3*) { ++calls; };
    struct Case {
        Language language;
        const char* expected;
    };
    const Case cases[] = {
        {Language::english, "The database was written by a newer version of Kaliro; please update the app"},
        {Language::chinese, "数据库来自更新版本的Kaliro，请更新应用"},
    };
    for (const Case& c : cases) {
        // The language is set before the reopen, so each round gets its message in its own
        // language. Both a write and a read must be refused.
        setCurrentLocalizations(AppLocalizations{c.language});
        reopen(h);
        EXPECT_EQ(failure(db().insert(OutboundHandlerGroupsCompanion{})).message(), QString::fromUtf8(c.expected));
        EXPECT_EQ(failure(db().select(Query<SubscriptionsTable>())).message(), QString::fromUtf8(c.expected));
    }
    close();
    EXPECT_EQ(calls, 0);
    QFile f(path());
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), before);
}

TEST_F(LifecycleTest, DefaultRowsAreRetriedAndForeignKeysGoOnRegardless)
{
    std::atomic<int> attempts = 0;
    OpenHooks h = hooks();
    h.lockedRetryPause = std::chrono::milliseconds(50);
    h.insertDefaultData = [&](sqlite3*) {
        ++attempts;
        // Code 5 is SQLITE_BUSY, the kind of error that makes the opener pause before the next
        // attempt.
        throw StoreError(5, 5, QStringLiteral("database is locked (code 5)"));
    };
    QElapsedTimer timer;
    timer.start();
    reopen(h);
    // The job succeeds although all five attempts failed: missing default rows are reported but do
    // not make the database unusable.
    EXPECT_EQ(foreignKeys(), 1);
    EXPECT_EQ(attempts, 5);
    EXPECT_GE(timer.elapsed(), 4 * 50);  // waits after each of the first four
    EXPECT_EQ(logs().count("Database locked, waiting 200ms before retry"), 4);
    EXPECT_TRUE(logs().contains("Error inserting default (attempt 5/5)"));
    EXPECT_EQ(reports(), QStringList{"insertDefault: database is locked (code 5)"});
    ASSERT_TRUE(testenv::waitUntil([&] { return !m_notifier.barTexts().isEmpty(); }));
    EXPECT_EQ(m_notifier.barTexts(), QStringList{"Failed to insert default data into database: database is locked (code 5)"});

    // Another error is retried at once; a success ends the attempts.
    close();
    attempts = 0;
    h.insertDefaultData = [&](sqlite3*) {
        // Throws on attempts 1 and 2 and succeeds on 3, so the count must stop at 3 and not go on
        // to 5.
        if (++attempts < 3)
            throw StoreError(QStringLiteral("disk I/O error"));
    };
    reopen(h);
    EXPECT_EQ(foreignKeys(), 1);
    EXPECT_EQ(attempts, 3);
    // Still the four lines from the first half, because the log is kept across the reopen; an
    // error other than a lock adds no wait.
    EXPECT_EQ(logs().count("Database locked, waiting 200ms before retry"), 4);
}

TEST_F(LifecycleTest, AFileThatCannotBeOpenedFailsTheStatementAndIsTriedAgain)
{
    // Shared between the test and the hook, so that changing the string later changes what the
    // next attempt to open sees.
    auto location = std::make_shared<QString>(m_dir.filePath(QStringLiteral("missing/dir/is/a/file")));
    // A plain file named like the first directory of the path keeps that directory from being
    // created.
    QFile blocker(m_dir.filePath(QStringLiteral("missing")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    OpenHooks h = hooks();
    h.databasePath = [location] { return *location; };
    reopen(h);
    EXPECT_FALSE(failure(db().select(Query<SubscriptionsTable>())).message().isEmpty());
    ASSERT_FALSE(reports().isEmpty());
    EXPECT_TRUE(reports().front().startsWith("Error creating database: ")) << reports().front().toStdString();
    EXPECT_TRUE(logs().contains("Error creating database"));
    *location = path();
    // There is no reopen in between: the same AppDatabase asks the hook for the path again and
    // opens the file now, so a failed open does not stick.
    EXPECT_EQ(get(db().select(Query<SubscriptionsTable>())).size(), 0);
}

TEST_F(LifecycleTest, AFileThatIsNoDatabaseIsLeftAlone)
{
    QFile garbage(path());
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // SQLite expects its own signature at the start of a file. Without it the first access gives
    // SQLITE_NOTADB, code 26, and the file must not be replaced by a new database.
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();
    EXPECT_EQ(failure(db().select(Query<SubscriptionsTable>())).extendedCode(), SQLITE_NOTADB);
    EXPECT_EQ(reports(), QStringList{"Error creating database: file is not a database (code 26)"});
    close();
    QFile check(path());
    check.open(QIODevice::ReadOnly);
    EXPECT_EQ(check.readAll(), QByteArray(4096, 'x'));
}

TEST_F(LifecycleTest, ALockHeldAtTheOpenIsWaitedForAndOneThatOutlastsTheRetriesIsNamed)
{
    get(db().insert(group(QStringLiteral("g"))));
    close();
    struct Case {
        std::chrono::milliseconds held;
        std::chrono::milliseconds retryLimit;
        bool opens;
    };
    // Each read waits the busy timeout (1 s) before it is retried.
    const Case cases[] = {{std::chrono::milliseconds(2000), kBusyRetryLimit, true},
                          {std::chrono::milliseconds(2500), std::chrono::milliseconds(100), false}};
    // In the first case the lock outlasts one busy timeout, so the read succeeds only by being
    // retried. In the second the first wait ends after about 1 s, past the limit of 100 ms, so the
    // store gives up while the lock is held until 2.5 s.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held.count());
        RawConnection other(path());
        ASSERT_EQ(other.exec("BEGIN EXCLUSIVE"), SQLITE_OK);
        std::thread release([&] {
            std::this_thread::sleep_for(c.held);
            other.exec("COMMIT");
        });
        OpenHooks h = hooks();
        h.busyRetryLimit = c.retryLimit;
        reopen(h);
        const StoreError error = failure(db().select(Query<OutboundHandlerGroupsTable>()));
        // The thread uses the connection and the case by reference, so it must have ended before
        // the round does. After a success, failure() gives an error with an empty message, which
        // the first branch checks.
        release.join();
        if (c.opens) {
            EXPECT_TRUE(error.message().isEmpty()) << error.message().toStdString();
        } else {
            EXPECT_EQ(error.primaryCode(), SQLITE_BUSY);
            EXPECT_TRUE(error.message().startsWith("Another program holds the database ")) << error.message().toStdString();
        }
        close();
    }
}

TEST_F(LifecycleTest, AFileWithADamagedPageIsRefusedAndLeftAsItIs)
{
    get(db().transaction([](Connection& c) {
        // The repeated texts are 160 to 200 characters long and come to about 38 kB, well over the
        // four pages that the size check below asks for.
        for (int i = 0; i < 200; ++i)
            c.insert(group(QStringLiteral("group %1 ").arg(i).repeated(20)));
        return 0;
    }));
    close();
    // The last page holds the groups inserted last: a leaf of their table.
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const qint64 pageSize = 4096;
    ASSERT_GT(file.size(), 4 * pageSize);
    // Overwrites exactly the last page and keeps the file's size, so the header stays intact and
    // the damage shows only when the pages are checked or that leaf is read.
    file.seek(file.size() - pageSize);
    file.write(QByteArray(pageSize, 'x'));
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    // Opened by a write, the check comes first; opened by a read, it follows that read.
    const std::vector<std::pair<const char*, std::function<void(AppDatabase&)>>> firstJobs{
        {"opened by an insert", [](AppDatabase& d) { (void)failure(d.insert(group(QStringLiteral("first")))); }},
        {"opened by a read", [](AppDatabase& d) { (void)failure(d.select(Query<OutboundHandlerGroupsTable>())); }},
    };
    for (const auto& [name, firstJob] : firstJobs) {
        SCOPED_TRACE(name);
        std::atomic<int> defaults = 0;
        OpenHooks h = hooks();
        h.insertDefaultData = [&](sqlite3*) { ++defaults; };
        reopen(h);
        firstJob(db());
        // The first job's own answer is not compared, since it differs by how the file was opened.
        // From the second job on, writes and reads must both fail with the same message.
        const StoreError error = failure(db().insert(group(QStringLiteral("after"))));
        EXPECT_EQ(error.primaryCode(), SQLITE_CORRUPT);
        EXPECT_TRUE(error.message().startsWith("The database " + path() + " is damaged (")) << error.message().toStdString();
        EXPECT_EQ(failure(db().select(Query<OutboundHandlerGroupsTable>())).message(), error.message());
        close();
        EXPECT_EQ(defaults, 0);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before);
        file.close();
    }
    // One report for each of the two opens, however many statements failed after it.
    EXPECT_EQ(reports().size(), 2);
}

// The first read of a sound file answers before the check of its pages and the open's
// writes; those are done before the next job, and the read cannot write meanwhile.
TEST_F(LifecycleTest, AReadThatOpensTheFileAnswersBeforeTheOpensWrites)
{
    get(db().insert(group(QStringLiteral("kept"))));
    close();
    RawConnection(path()).exec("DROP INDEX outbound_handler_group_relations_handler_id");

    std::atomic<int> defaults = 0;
    OpenHooks h = hooks();
    h.insertDefaultData = [&](sqlite3*) { ++defaults; };
    reopen(h);
    // Keeps -1 if the job never runs, which tells that apart from a job that ran before the
    // default rows, where it becomes 0.
    int defaultsBeforeTheRead = -1;
    const StoreError write = failure(db().read([&](Connection& c) {
        defaultsBeforeTheRead = defaults;
        c.execute(QStringLiteral("CREATE TABLE sneaked (x)"));
        return 0;
    }));
    EXPECT_EQ(defaultsBeforeTheRead, 0);
    // The opening read runs without write access, so its CREATE TABLE fails with SQLITE_READONLY
    // instead of slipping in ahead of the check.
    EXPECT_EQ(write.primaryCode(), SQLITE_READONLY) << write.message().toStdString();

    get(db().insert(group(QStringLiteral("after"))));
    // The default rows were written between the read and this insert. The index dropped above is
    // back for the same reason, as the count at the end shows.
    EXPECT_EQ(defaults, 1);
    EXPECT_EQ(get(db().select(Query<OutboundHandlerGroupsTable>())).size(), 2);
    close();
    RawConnection raw(path());
    EXPECT_EQ(raw.integer("SELECT count(*) FROM sqlite_master WHERE name = 'sneaked'"), 0);
    EXPECT_EQ(raw.integer("SELECT count(*) FROM sqlite_master WHERE name = 'outbound_handler_group_relations_handler_id'"), 1);
    EXPECT_TRUE(reports().isEmpty()) << reports().join('\n').toStdString();
}

TEST_F(LifecycleTest, WithoutADatabaseEveryCallFailsWithADefinedError)
{
    std::unique_ptr<AppDatabase> none = AppDatabase::unavailable();
    EXPECT_EQ(failure(none->select(Query<SubscriptionsTable>())).message(), "Database not available");
    // Here the text is chosen at each call, so the same object answers in the new language; a
    // failed upgrade keeps the text from its open.
    setCurrentLocalizations(AppLocalizations{Language::chinese});
    EXPECT_EQ(failure(none->insert(OutboundHandlerGroupsCompanion{})).message(), "数据库不可用");

    get(initDatabase([]() -> std::unique_ptr<AppDatabase> { throw StoreError(QStringLiteral("no worker")); }));
    // A factory that throws does not make the initialization fail: the error is logged and
    // reported, the start goes on, and appDatabase() then answers each call as unavailable.
    EXPECT_TRUE(logs().contains("Error initializing database"));
    EXPECT_TRUE(logs().contains("Database initialized"));
    EXPECT_TRUE(reports().contains("init database: no worker"));
    EXPECT_EQ(failure(appDatabase().select(Query<SubscriptionsTable>())).message(), "数据库不可用");
}

}  // namespace
}  // namespace kaliro::store::testing

namespace kaliro::store::testing {
namespace {

TEST_F(LifecycleTest, TheApplicationsHooksCreateTheFileWithItsDefaultRows)
{
    const QString previous = appSupportDirectory();
    // Has to come before the reopen, so that the application's own hooks put the file into the
    // test's directory. The setting is global, hence the saved value, which is put back after the
    // close.
    setAppSupportDirectory(m_dir.path());
    OpenHooks h = applicationOpenHooks();
    h.temporaryDirectory = hooks().temporaryDirectory;
    reopen(h);
    OutboundHandlerGroupsTable groups;
    EXPECT_TRUE(get(db().selectOneOrNone(Query<OutboundHandlerGroupsTable>().where(groups.name == "default"))).has_value());
    EXPECT_EQ(get(db().select(Query<AtomicIpSetsTable>())).size(), 5);
    EXPECT_EQ(foreignKeys(), 1);
    EXPECT_TRUE(reports().isEmpty()) << reports().join('\n').toStdString();
    close();
    setAppSupportDirectory(previous);
}

}  // namespace
}  // namespace kaliro::store::testing
