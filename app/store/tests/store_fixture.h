#pragma once

#include "app/store/app_database.h"
#include "tests/support/test_wait.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

namespace kaliro::store::testing {

using testenv::get;

// The error a future failed with; an empty message when it did not fail.
template <typename T>
StoreError failure(QFuture<T> future)
{
    try {
        get(future);
    } catch (const StoreError& error) {
        return error;
    }
    return StoreError(QString());
}

// The value set of a node group: a row that any test can write.
inline OutboundHandlerGroupsCompanion group(const QString& name)
{
    OutboundHandlerGroupsCompanion c;
    c.name = name;
    return c;
}

// Opens a test's own database file: no schema steps and no default rows unless a
// test installs them, and no pause worth waiting for between retries.
inline OpenHooks testOpenHooks(const QString& databasePath)
{
    OpenHooks h;
    h.databasePath = [databasePath] { return databasePath; };
    // SQLite's temporary directory is set once per process: one that outlives every test.
    h.temporaryDirectory = [] { return QDir::tempPath(); };
    h.migrateSchema = [](sqlite3*, int) {};
    h.upgradeDropsSecrets = [](int) { return false; };
    h.insertDefaultData = [](sqlite3*) {};
    h.createRetryPause = std::chrono::milliseconds(1);
    h.lockedRetryPause = std::chrono::milliseconds(1);
    return h;
}

// A real database file in a temporary directory, without the default rows unless a
// test installs them.
class StoreTest : public ::testing::Test {
protected:
    OpenHooks hooks() { return testOpenHooks(path()); }
    AppDatabase& db()
    {
        if (!m_db)
            m_db = std::make_unique<AppDatabase>(hooks());
        return *m_db;
    }
    void reopen(OpenHooks h)
    {
        m_db.reset();
        m_db = std::make_unique<AppDatabase>(std::move(h));
    }
    void close() { m_db.reset(); }
    QString path() const { return m_dir.filePath(QStringLiteral("zuel_database.sqlite")); }

    // A second connection to the same file, as the core has.
    struct RawConnection {
        sqlite3* handle = nullptr;
        explicit RawConnection(const QString& path) { sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr); }
        ~RawConnection() { sqlite3_close_v2(handle); }
        int exec(const char* sql) { return sqlite3_exec(handle, sql, nullptr, nullptr, nullptr); }
        qint64 integer(const char* sql)
        {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr);
            qint64 value = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
            sqlite3_finalize(statement);
            return value;
        }
    };

    QTemporaryDir m_dir;
    std::unique_ptr<AppDatabase> m_db;
};

}  // namespace kaliro::store::testing
