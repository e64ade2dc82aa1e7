#pragma once

#include "app/store/migrations/schema_migrator.h"

namespace kaliro::store::migrations {

// One step per schema version; each takes the migrator bound to the snapshot of
// the version it reaches, and throws StoreError on the first failure.
void migrateFrom1To2(SchemaMigrator& migrator);
void migrateFrom2To3(SchemaMigrator& migrator);
void migrateFrom3To4(SchemaMigrator& migrator);
void migrateFrom4To5(SchemaMigrator& migrator);
void migrateFrom5To6(SchemaMigrator& migrator);

// Runs the step that leaves `currentVersion` and returns the version reached.
// Throws StoreError "Unknown migration from <version>" for a version without a step.
int migrationSteps(int currentVersion, sqlite3* db);

}  // namespace kaliro::store::migrations
