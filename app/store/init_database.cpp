#include "app/store/init_database.h"

#include "app/base/app_directories.h"
#include "app/base/app_logger.h"
#include "app/base/report_error.h"
#include "app/store/migrations/default_data.h"
#include "app/store/migrations/schema_migrations.h"

#include <QDir>

#include <atomic>

namespace kaliro::store {

namespace {

std::atomic<AppDatabase*> g_database{nullptr};

AppDatabase& unavailableDatabase()
{
    // Kept for the whole process, like the real one.
    static AppDatabase* database = AppDatabase::unavailable().release();
    return *database;
}

}  // namespace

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
        return directory.isEmpty() ? QString() : QDir(directory).filePath(QLatin1String(kDatabaseFileName));
    };
    hooks.temporaryDirectory = [] { return appCacheDirPath(); };
    hooks.migrateSchema = [](sqlite3* db, int fromVersion) { migrateSchema(db, fromVersion); };
    hooks.upgradeDropsSecrets = [](int fromVersion) { return upgradeDropsSecrets(fromVersion); };
    hooks.insertDefaultData = [](sqlite3* db) { insertDefaultData(db); };
    return hooks;
}

QFuture<void> initDatabase(const std::function<std::unique_ptr<AppDatabase>()>& create)
{
    try {
        std::unique_ptr<AppDatabase> database = create();
        if (!database)
            throw StoreError(QStringLiteral("No database was created"));
        AppDatabase* expected = nullptr;
        if (!g_database.compare_exchange_strong(expected, database.get()))
            throw StoreError(QStringLiteral("The database was initialized already"));
        database.release();  // kept until the process ends
    } catch (const std::exception& error) {
        appLogger().error(QStringLiteral("Error initializing database"), error);
        reportError(QStringLiteral("init database"), error);
    }
    appLogger().debug(QStringLiteral("Database initialized"));
    return QtFuture::makeReadyFuture();
}

QFuture<void> initDatabase()
{
    return initDatabase([] { return std::make_unique<AppDatabase>(applicationOpenHooks()); });
}

}  // namespace kaliro::store
