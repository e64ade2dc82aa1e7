#pragma once

#include <QString>

struct sqlite3;

namespace kaliro::store {

// Creates the file before SQLite does, so that it is readable by its owner only
// from the first byte on; SQLite gives its journals the same mode.
void createOwnerOnlyFile(const QString& path);

// Copies the open database `source` to `path` (owner-only) with SQLite's backup API;
// fails with StoreError and leaves no file behind.
void copyDatabase(sqlite3* source, const QString& path);

// Where the copy of a file of version `fromVersion` is kept during its upgrade.
QString upgradeCopyPath(const QString& databasePath, int fromVersion);

// Deletes the copies that upgrades from versions 1 to `belowVersion - 1` made beside
// the file. A copy outlives its upgrade when the process ends between the upgrade's
// commit and the copy's deletion; a copy of version 1 still holds the SSH passwords
// that the upgrade removed.
void removeUpgradeCopies(const QString& databasePath, int belowVersion);

}  // namespace kaliro::store
