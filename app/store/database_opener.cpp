#include "app/store/database_opener.h"

#include "app/base/app_logger.h"
#include "app/base/localization.h"
#include "app/base/notifier.h"
#include "app/base/report_error.h"
#include "app/store/busy_retry.h"
#include "app/store/database_files.h"
#include "app/store/migrations/schema_migrations.h"
#include "app/store/table_def.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMetaObject>

#include <sqlite3.h>

#include <mutex>
#include <thread>

namespace kaliro::store {

namespace {

constexpr int kCreateAttempts = 3;
constexpr int kDefaultDataAttempts = 5;

QString errorText(const std::exception& error) { return QString::fromUtf8(error.what()); }

// Shown only once the window has content (a language is known); the message bar
// lives on the UI thread.
void showOnUiThread(const QString& english, const QString& chinese)
{
    const std::optional<AppLocalizations> localizations = currentLocalizations();
    QCoreApplication* application = QCoreApplication::instance();
    if (!localizations || !application)
        return;
    const QString text = localizations->isChinese() ? chinese : english;
    QMetaObject::invokeMethod(application, [text] { showSnackbar(text); }, Qt::QueuedConnection);
}

int storedVersion(Connection& connection)
{
    int version = 0;
    connection.query(QStringLiteral("PRAGMA user_version"), {},
                     [&](sqlite3_stmt* statement) { version = sqlite3_column_int(statement, 0); });
    return version;
}

// Up to this many problems of a damaged file are named in its refusal.
constexpr int kNamedProblems = 3;

// The problems SQLite's quick check finds in the file's pages; none for a sound file.
// Cheaper than the full integrity check: it reads every page but does not compare
// the indexes with their tables.
QStringList damagedPages(Connection& connection)
{
    QStringList problems;
    try {
        connection.query(QStringLiteral("PRAGMA quick_check(%1)").arg(kNamedProblems), {}, [&](sqlite3_stmt* statement) {
            const QString line = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
            if (line != QLatin1String("ok"))
                problems << line;
        });
    } catch (const StoreError& error) {
        // A page the check cannot even walk.
        if (error.primaryCode() != SQLITE_CORRUPT)
            throw;
        problems << error.message();
    }
    return problems;
}

// A lock that outlasted every retry: the core or another program keeps the file.
StoreError heldByAnotherProgram(const StoreError& error, const QString& path)
{
    return StoreError(error.primaryCode(), error.extendedCode(),
                      tr2(QStringLiteral("Another program holds the database %1 locked (%2); close it and start Kaliro again"),
                          QStringLiteral("另一个程序锁定了数据库 %1（%2），请关闭该程序后重新启动 Kaliro"))
                          .arg(QDir::toNativeSeparators(path), error.message()));
}

// The relation tables are searched by node on every node deleted (their foreign keys
// cascade from it), and their keys start with the group or selector: without these a
// delete of n nodes scans both tables n times. An index changes no row and nothing
// the core reads, so the schema's version stays.
const QStringList kNodeColumnIndexes{
    QStringLiteral("CREATE INDEX IF NOT EXISTS \"outbound_handler_group_relations_handler_id\" "
                   "ON \"outbound_handler_group_relations\" (\"handler_id\")"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS \"selector_handler_relations_handler_id\" "
                   "ON \"selector_handler_relations\" (\"handler_id\")"),
};

}  // namespace

QString DatabaseOpener::backupPath(const QString& databasePath, int fromVersion) { return upgradeCopyPath(databasePath, fromVersion); }

void DatabaseOpener::setTemporaryDirectory()
{
    // A process-wide setting of the SQLite library, to be changed only while no
    // connection is open: once, before the first one.
    static std::once_flag once;
    std::call_once(once, [this] {
        try {
            const QString directory = m_hooks.temporaryDirectory();
            QDir().mkpath(directory);
            char* copy = sqlite3_mprintf("%s", QDir::toNativeSeparators(directory).toUtf8().constData());
            sqlite3_free(sqlite3_temp_directory);
            sqlite3_temp_directory = copy;
        } catch (const std::exception& error) {
            appLogger().error(QStringLiteral("Error setting sqlite3 temp directory"), error);
            reportError(QStringLiteral("Error setting sqlite3 temp directory"), error);
        }
    });
}

OpenResult DatabaseOpener::open(JobAccess firstJob)
{
    setTemporaryDirectory();

    const QString path = m_hooks.databasePath ? m_hooks.databasePath() : QString();
    sqlite3* handle = nullptr;
    try {
        if (path.isEmpty())
            throw StoreError(QStringLiteral("The database location is not known yet"));
        createOwnerOnlyFile(path);
        const QByteArray utf8 = path.toUtf8();
        // No mutex of its own: the connection is only ever used on the store's worker thread.
        if (sqlite3_open_v2(utf8.constData(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr)
            != SQLITE_OK) {
            const StoreError error = handle ? sqliteError(handle) : StoreError(QStringLiteral("Out of memory opening %1").arg(path));
            sqlite3_close_v2(handle);
            throw error;
        }
    } catch (const StoreError& error) {
        appLogger().error(QStringLiteral("Error creating database"), error);
        reportError(QStringLiteral("Error creating database"), error);
        throw;
    }
    sqlite3_extended_result_codes(handle, 1);
    auto connection = std::make_unique<Connection>(handle, m_hooks.busyRetryLimit);
    // Before anything else touches the file, so that a lock held by the core is waited for.
    try {
        connection->execute(QStringLiteral("PRAGMA busy_timeout = 1000"));
    } catch (const StoreError& error) {
        reportError(QStringLiteral("beforeOpen busy_timeout"), error);
    }

    // The file's first reads wait for a lock held by the core or another program as
    // long as a transaction does.
    int version = 0;
    try {
        retryWhileBusy(m_hooks.busyRetryLimit, [&] { version = storedVersion(*connection); });
    } catch (const StoreError& error) {
        throw openFailure(error, path);
    }
    if (version > kSchemaVersion) {
        // Written by a newer build: never write to it, not even the default rows.
        StoreError refusal(tr2(QStringLiteral("The database was written by a newer version of Kaliro; please update the app"),
                               QStringLiteral("数据库来自更新版本的Kaliro，请更新应用")));
        appLogger().error(QStringLiteral("open database"), refusal);
        return {nullptr, refusal};
    }
    if (version == kSchemaVersion && firstJob == JobAccess::reads) {
        // The check reads every page (a tenth of a second at 100,000 nodes): it comes after
        // this first read, which cannot write meanwhile.
        connection->execute(QStringLiteral("PRAGMA query_only = ON"));
        m_openedPath = path;
        return {std::move(connection), std::nullopt, true};
    }
    if (std::optional<StoreError> refusal = checkPages(*connection, path))
        return {nullptr, refusal};
    if (std::optional<StoreError> refusal = prepare(*connection, path, version))
        return {nullptr, refusal};
    return {std::move(connection), std::nullopt};
}

std::optional<StoreError> DatabaseOpener::completeOpen(Connection& connection)
{
    if (std::optional<StoreError> refusal = checkPages(connection, m_openedPath))
        return refusal;
    connection.execute(QStringLiteral("PRAGMA query_only = OFF"));
    return prepare(connection, m_openedPath, kSchemaVersion);
}

StoreError DatabaseOpener::openFailure(const StoreError& error, const QString& path)
{
    // Not a database, unreadable or locked: the statement fails, the next one tries again.
    const StoreError failure = error.primaryCode() == SQLITE_BUSY ? heldByAnotherProgram(error, path) : error;
    appLogger().error(QStringLiteral("Error creating database"), failure);
    reportError(QStringLiteral("Error creating database"), failure);
    return failure;
}

std::optional<StoreError> DatabaseOpener::checkPages(Connection& connection, const QString& path)
{
    // A file of damaged pages is never written.
    QStringList problems;
    try {
        retryWhileBusy(m_hooks.busyRetryLimit, [&] { problems = damagedPages(connection); });
    } catch (const StoreError& error) {
        throw openFailure(error, path);
    }
    if (problems.isEmpty())
        return std::nullopt;
    StoreError refusal(SQLITE_CORRUPT, SQLITE_CORRUPT,
                       tr2(QStringLiteral("The database %1 is damaged (%2); Kaliro leaves it as it is"),
                           QStringLiteral("数据库 %1 已损坏（%2），Kaliro 不会改动它"))
                           .arg(QDir::toNativeSeparators(path), problems.join(QStringLiteral("; "))));
    appLogger().error(QStringLiteral("open database"), refusal);
    reportError(QStringLiteral("open database"), refusal);
    return refusal;
}

std::optional<StoreError> DatabaseOpener::prepare(Connection& connection, const QString& path, int version)
{
    bool atSchemaVersion = true;
    if (version == 0) {
        atSchemaVersion = createTables(connection);
    } else if (version < kSchemaVersion) {
        if (std::optional<StoreError> refusal = upgrade(connection, path, version))
            return refusal;
    } else {
        // Every upgrade of this file has committed: a copy still beside it outlived its
        // upgrade (the process ended before deleting it) and may hold removed secrets.
        removeUpgradeCopies(path, kSchemaVersion);
    }
    if (atSchemaVersion)
        createNodeColumnIndexes(connection);
    beforeOpen(connection);
    return std::nullopt;
}

bool DatabaseOpener::createTables(Connection& connection)
{
    for (int attempt = 1; attempt <= kCreateAttempts; ++attempt) {
        try {
            // The version is recorded in the same transaction: a creation that fails
            // leaves version 0, and the next start creates the tables again.
            connection.transaction([&] {
                for (const TableDef* table : allTables())
                    connection.execute(table->createStatement());
                connection.execute(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
            });
            return true;
        } catch (const std::exception& error) {
            appLogger().error(QStringLiteral("onCreate createAll"), error);
            if (attempt == kCreateAttempts) {
                reportError(QStringLiteral("onCreate createAll"), error);
                showOnUiThread(QStringLiteral("Failed to create database tables: ") + errorText(error),
                               QStringLiteral("初始化数据库失败: ") + errorText(error));
            }
            std::this_thread::sleep_for(m_hooks.createRetryPause);
        }
    }
    return false;
}

void DatabaseOpener::createNodeColumnIndexes(Connection& connection)
{
    try {
        connection.transaction([&] {
            for (const QString& statement : kNodeColumnIndexes)
                connection.execute(statement);
        });
    } catch (const std::exception& error) {
        // Only the deletes are slower without them.
        reportError(QStringLiteral("create indexes"), error);
    }
}

std::optional<StoreError> DatabaseOpener::upgrade(Connection& connection, const QString& path, int fromVersion)
{
    const QString copyPath = backupPath(path, fromVersion);
    try {
        copyDatabase(connection.handle(), copyPath);
    } catch (const std::exception& error) {
        reportError(QStringLiteral("onUpgrade"), error);
        return StoreError(tr2(QStringLiteral("The database could not be upgraded: no copy of it could be made at %1 (%2)"),
                              QStringLiteral("数据库无法升级：无法在 %1 创建副本（%2）"))
                              .arg(QDir::toNativeSeparators(copyPath), errorText(error)));
    }
    const bool dropsSecrets = m_hooks.upgradeDropsSecrets && m_hooks.upgradeDropsSecrets(fromVersion);
    try {
        connection.execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
        if (dropsSecrets)
            connection.execute(QStringLiteral("PRAGMA secure_delete = ON"));
        connection.transaction([&] {
            m_hooks.migrateSchema(connection.handle(), fromVersion);
            connection.execute(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
        });
    } catch (const std::exception& error) {
        // Rolled back: the file keeps its old version and is upgraded again at the
        // next start; until then nothing is written to it.
        reportError(QStringLiteral("onUpgrade"), error);
        return StoreError(tr2(QStringLiteral("Upgrading the database failed (%1). A copy of the database from before the upgrade is at %2"),
                              QStringLiteral("数据库升级失败（%1）。升级前的数据库副本保存在 %2"))
                              .arg(errorText(error), QDir::toNativeSeparators(copyPath)));
    }
    if (dropsSecrets) {
        // Rewrites the file so that no page of it still holds the dropped secrets.
        try {
            connection.execute(QStringLiteral("VACUUM"));
        } catch (const std::exception& error) {
            reportError(QStringLiteral("onUpgrade"), error);
        }
    }
    QFile::remove(copyPath);
    return std::nullopt;
}

void DatabaseOpener::beforeOpen(Connection& connection)
{
    for (int attempt = 1; attempt <= kDefaultDataAttempts; ++attempt) {
        try {
            m_hooks.insertDefaultData(connection.handle());
            break;
        } catch (const std::exception& error) {
            appLogger().error(QStringLiteral("Error inserting default (attempt %1/%2)").arg(attempt).arg(kDefaultDataAttempts), error);
            if (attempt == kDefaultDataAttempts) {
                reportError(QStringLiteral("insertDefault"), error);
                showOnUiThread(QStringLiteral("Failed to insert default data into database: ") + errorText(error),
                               QStringLiteral("数据库添加默认数据失败: ") + errorText(error));
                break;
            }
            const QString text = errorText(error);
            if (text.contains(QLatin1String("database is locked")) || text.contains(QLatin1String("SQLITE_BUSY"))) {
                appLogger().debug(QStringLiteral("Database locked, waiting 200ms before retry"));
                std::this_thread::sleep_for(m_hooks.lockedRetryPause);
            }
        }
    }
    // Whatever the default rows did: the cascades must hold for every later statement.
    try {
        connection.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    } catch (const std::exception& error) {
        reportError(QStringLiteral("beforeOpen enable foreign keys"), error);
    }
}

}  // namespace kaliro::store
