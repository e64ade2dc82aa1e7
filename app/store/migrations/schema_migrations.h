#pragma once

struct sqlite3;

namespace kaliro::store {

// The schema version this build creates and upgrades to.
constexpr int kSchemaVersion = 6;

// Upgrades the schema of `db` from `fromVersion` (1 to kSchemaVersion - 1) to
// kSchemaVersion, step by step, recording each reached version in user_version;
// from kSchemaVersion or above it does nothing. Runs inside the one upgrade
// transaction that the caller opened, with foreign keys off (it refuses to run
// otherwise); throws StoreError ("Unknown migration from <version>" for a version
// without a step), after which the caller rolls back.
void migrateSchema(sqlite3* db, int fromVersion);

// Whether upgrading from `fromVersion` drops secrets (the SSH passwords of the
// first schema): the caller then runs the upgrade with secure_delete on and
// vacuums after the commit.
bool upgradeDropsSecrets(int fromVersion);

}  // namespace kaliro::store
