/*
 * Keeps one database for the whole process in a pair of globals, a shared pointer that owns it and
 * an atomic plain pointer for readers. initDatabase builds the database, then fills both under the
 * mutex, and clearAppDatabase empties both; appDatabase reads the atomic without locking and falls
 * back to the unavailable database.
 */
#include "app/store/init_database.h"

#include "app/base/app_directories.h"
#include "app/base/app_logger.h"
#include "app/base/report_error.h"
#include "app/store/migrations/default_data.h"
#include "app/store/migrations/schema_migrations.h"

#include <QDir>

#include <atomic>
#include <mutex>

namespace kaliro::store {

namespace {

// The global keeps the database alive too, for callers that do not keep what
// initDatabase handed them; readers take the plain pointer.
std::mutex g_databaseMutex;
std::shared_ptr<AppDatabase> g_owned;
// Null, or the address of what g_owned holds; both are written under g_databaseMutex so that they
// change together.
std::atomic<AppDatabase*> g_database{nullptr};

AppDatabase& unavailableDatabase()
{
    // Kept for the whole process, like the real one.
    static AppDatabase* database = AppDatabase::unavailable().release();
    return *database;
}

}  // namespace

// The reference does not keep the database alive: after clearAppDatabase it stays valid only while
// some other owner holds the shared pointer.
AppDatabase& appDatabase()
{
    AppDatabase* database = g_database.load();
    return database ? *database : unavailableDatabase();
}

OpenHooks applicationOpenHooks()
{
    OpenHooks hooks;
    hooks.databasePath = [] {
        const QString directory = appSupportDirectory();
        // An empty directory must give an empty path: joined to the file name it would become a
        // path relative to the working directory.
        return directory.isEmpty() ? QString() : QDir(directory).filePath(QLatin1String(kDatabaseFileName));
    };
    hooks.temporaryDirectory = [] { return appCacheDirPath(); };
    hooks.migrateSchema = [](sqlite3* db, int fromVersion) { migrateSchema(db, fromVersion); };
    hooks.upgradeDropsSecrets = [](int fromVersion) { return upgradeDropsSecrets(fromVersion); };
    hooks.insertDefaultData = [](sqlite3* db) { insertDefaultData(db); };
    return hooks;
}

QFuture<std::shared_ptr<AppDatabase>> initDatabase(const std::function<std::unique_ptr<AppDatabase>()>& create)
{
    std::shared_ptr<AppDatabase> stored;
    try {
        std::shared_ptr<AppDatabase> database = create();
        if (!database)
            throw StoreError(QStringLiteral("No database was created"));
        // Taken after `create` has returned, so `create` runs without the mutex held. On a refusal
        // the lock is released first, then the new database is destroyed.
        std::lock_guard lock(g_databaseMutex);
        if (g_owned)
            throw StoreError(QStringLiteral("The database was initialized already"));
        g_owned = database;
        g_database = database.get();
        stored = std::move(database);
    } catch (const std::exception& error) {
        appLogger().error(QStringLiteral("Error initializing database"), error);
        reportError(QStringLiteral("init database"), error);
    }
    appLogger().debug(QStringLiteral("Database initialized"));
    return QtFuture::makeReadyFuture(stored);
}

QFuture<std::shared_ptr<AppDatabase>> initDatabase()
{
    return initDatabase([] { return std::make_unique<AppDatabase>(applicationOpenHooks()); });
}

void clearAppDatabase()
{
    std::lock_guard lock(g_databaseMutex);
    // Cleared before the owner lets go, so that appDatabase() cannot load a pointer to a database
    // already destroyed by the reset.
    g_database = nullptr;
    g_owned.reset();
}

}  // namespace kaliro::store
