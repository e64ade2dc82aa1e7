#pragma once

#include "app/base/app_directories.h"
#include "app/store/dao/database_managers.h"
#include "app/store/migrations/default_data.h"
#include "app/store/tests/store_fixture.h"

#include <QObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <memory>

namespace kaliro::store::daotest {

using store::testing::failure;
using store::testing::get;

// Counts the results a watch delivers and keeps the latest.
// Keeps the watch alive as long as the recorder; an error fails the test.
template <typename R>
struct WatchRecorder {
    QObject context;
    Watch<R> watch;
    int deliveries = 0;
    QList<R> rows;
    StreamSubscription subscription;

    explicit WatchRecorder(Watch<R> w) : watch(std::move(w))
    {
        subscription = watch.subscribe(
            &context,
            [this](const QList<R>& latest) {
                ++deliveries;
                rows = latest;
            },
            [](const StoreError& error) { ADD_FAILURE() << "the watch failed: " << error.message().toStdString(); });
    }
    // Waits for delivery number `n`; true when it came.
    bool waitFor(int n) { return testenv::waitUntil([&] { return deliveries >= n; }); }
    // Lets pending re-runs finish, then reports the count.
    int settle()
    {
        testenv::waitUntil([] { return false; }, std::chrono::milliseconds(100));
        return deliveries;
    }
};

// A real database file in a temporary directory, created by the store's own
// opening sequence, with the default rows unless a test asks for an empty file.
class DaoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The default sets name geo files in the support directory.
        setAppSupportDirectory(m_dir.path());
    }

    AppDatabase& db()
    {
        if (!m_db)
            m_db = std::make_unique<AppDatabase>(hooks());
        return *m_db;
    }
    DatabaseManagers managers() { return DatabaseManagers(db()); }
    // No default rows (no "default" group, no built-in sets).
    void withoutDefaultRows() { m_defaultRows = false; }
    QString path() const { return m_dir.filePath(QStringLiteral("zuel_database.sqlite")); }

    // Runs `body` on the worker in one job and returns the changes it recorded,
    // before the database widens and reports them.
    QSet<TableChange> changesOf(std::function<void(Connection&)> body)
    {
        return get(db().run([body = std::move(body)](Connection& c) {
            c.takeChanges();
            body(c);
            return c.takeChanges();
        }));
    }

    // One integer from a raw statement on the store's own connection.
    qint64 scalar(const QString& sql, const QList<SqlValue>& arguments = {})
    {
        return get(db().run([sql, arguments](Connection& c) {
            qint64 value = -1;
            c.query(sql, arguments, [&](sqlite3_stmt* statement) { value = sqlite3_column_int64(statement, 0); });
            return value;
        }));
    }
    qint64 count(const char* table) { return scalar(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(QLatin1String(table))); }

private:
    OpenHooks hooks()
    {
        OpenHooks h = store::testing::testOpenHooks(path());
        if (m_defaultRows)
            h.insertDefaultData = [](sqlite3* handle) { insertDefaultData(handle); };
        return h;
    }

    QTemporaryDir m_dir;
    bool m_defaultRows = true;
    std::unique_ptr<AppDatabase> m_db;
};

inline bool isNoElement(const StoreError& e) { return e.message().startsWith(QLatin1String(kNoElement)); }
inline bool isTooManyElements(const StoreError& e) { return e.message().startsWith(QLatin1String(kTooManyElements)); }

}  // namespace kaliro::store::daotest
