#include "app/store/migrations/schema_migrations.h"

#include "app/store/migrations/migration_steps.h"
#include "app/store/migrations/sql_statement.h"
#include "app/store/store_error.h"

#include <sqlite3.h>

namespace kaliro::store {
namespace migrations {

int migrationSteps(int currentVersion, sqlite3* db)
{
    const auto run = [db](const SchemaSnapshot& snapshot, void (*step)(SchemaMigrator&)) {
        SchemaMigrator migrator(db, snapshot);
        step(migrator);
        return snapshot.version();
    };
    switch (currentVersion) {
    case 1:
        return run(schema2(), migrateFrom1To2);
    case 2:
        return run(schema3(), migrateFrom2To3);
    case 3:
        return run(schema4(), migrateFrom3To4);
    case 4:
        return run(schema5(), migrateFrom4To5);
    case 5:
        return run(schema6(), migrateFrom5To6);
    default:
        throw StoreError(QStringLiteral("Unknown migration from %1").arg(currentVersion));
    }
}

}  // namespace migrations

void migrateSchema(sqlite3* db, int fromVersion)
{
    using namespace migrations;
    if (fromVersion >= kSchemaVersion)
        return;
    // Outside a transaction a failing step would leave a half-upgraded file; with
    // foreign keys on, dropping and rebuilding tables would delete member rows.
    if (sqlite3_get_autocommit(db))
        throw StoreError(SQLITE_MISUSE, SQLITE_MISUSE, QStringLiteral("the schema upgrade must run inside a transaction"));
    {
        SqlStatement foreignKeys(db, QStringLiteral("PRAGMA foreign_keys;"));
        if (foreignKeys.step() && foreignKeys.integer(0) != 0)
            throw StoreError(SQLITE_MISUSE, SQLITE_MISUSE,
                             QStringLiteral("the schema upgrade must run with foreign keys off"));
    }

    for (int version = fromVersion; version < kSchemaVersion;) {
        version = migrationSteps(version, db);
        // Each reached version is recorded inside the transaction; a failure here
        // is harmless, the caller records the final version after the commit.
        const QByteArray record = QByteArrayLiteral("pragma user_version = ") + QByteArray::number(version);
        sqlite3_exec(db, record.constData(), nullptr, nullptr, nullptr);
    }
}

bool upgradeDropsSecrets(int fromVersion) { return fromVersion == 1; }

}  // namespace kaliro::store
