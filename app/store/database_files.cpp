/*
 * Manages the files around a SQLite database: it creates them readable by their owner only, copies
 * an open database, and names and deletes upgrade copies. copyDatabase() has createOwnerOnlyFile()
 * make its target before SQLite opens it. removeUpgradeCopies() finds old copies by rebuilding
 * their names with upgradeCopyPath().
 */
#include "app/store/database_files.h"

#include "app/base/app_logger.h"
#include "app/store/connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <chrono>
#include <thread>

namespace kaliro::store {

using namespace std::chrono_literals;

void createOwnerOnlyFile(const QString& path)
{
    if (QFileInfo::exists(path))
        return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // NewOnly fails if the file appeared after the check above; the second exists() accepts that
    // case.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        && !QFileInfo::exists(path))
        throw StoreError(QStringLiteral("Cannot create %1: %2").arg(path, file.errorString()));
}

void copyDatabase(sqlite3* source, const QString& path)
{
    // createOwnerOnlyFile() returns early for an existing file and would keep its old permissions.
    QFile::remove(path);
    createOwnerOnlyFile(path);
    sqlite3* target = nullptr;
    const QByteArray utf8 = path.toUtf8();
    if (sqlite3_open_v2(utf8.constData(), &target, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // A failed open usually still gives a handle that carries the error, so it is read before
        // the close.
        const StoreError error = target ? sqliteError(target) : StoreError(QStringLiteral("Cannot open %1").arg(path));
        sqlite3_close_v2(target);
        throw error;
    }
    sqlite3_extended_result_codes(target, 1);
    sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
    if (!backup) {
        const StoreError error = sqliteError(target);
        sqlite3_close_v2(target);
        throw error;
    }
    int rc = SQLITE_OK;
    // The core may be writing the file: wait for its lock a little while.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // -1 copies all remaining pages in one step. A locked file is retried up to 100 times, 20
        // ms apart, so about 2 seconds.
        rc = sqlite3_backup_step(backup, -1);
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
            break;
        std::this_thread::sleep_for(20ms);
    }
    // Ends the backup before its target is closed. Success is judged by the last step, where
    // SQLITE_DONE and not SQLITE_OK means complete.
    sqlite3_backup_finish(backup);
    const std::optional<StoreError> error =
        rc == SQLITE_DONE ? std::nullopt : std::optional<StoreError>(sqliteError(rc, QString::fromUtf8(sqlite3_errstr(rc))));
    sqlite3_close_v2(target);
    if (error) {
        QFile::remove(path);
        throw *error;
    }
}

QString upgradeCopyPath(const QString& databasePath, int fromVersion)
{
    return databasePath + QStringLiteral(".backup-v%1").arg(fromVersion);
}

void removeUpgradeCopies(const QString& databasePath, int belowVersion)
{
    // A belowVersion of 3 looks for .backup-v1 and .backup-v2. A copy that cannot be deleted is
    // logged and the loop goes on.
    for (int version = 1; version < belowVersion; ++version) {
        const QString copy = upgradeCopyPath(databasePath, version);
        if (!QFileInfo::exists(copy))
            continue;
        if (QFile::remove(copy))
            appLogger().info(QStringLiteral("Removed the copy left by an earlier upgrade: %1").arg(QDir::toNativeSeparators(copy)));
        else
            appLogger().error(QStringLiteral("Cannot remove the copy left by an earlier upgrade: %1").arg(QDir::toNativeSeparators(copy)));
    }
}

}  // namespace kaliro::store
