#pragma once

#include <QString>
#include <QStringList>

namespace kaliro::store::testing {

// The CREATE TABLE statements of the file at `version` (1 to 6), written out by
// hand from the table layouts each release shipped, independent of the code under
// test. Version 1 is known only as far as its upgrade shows: the version-2 tables
// without apps.icon and common_ssh_keys, with five more ssh_servers columns.
QStringList schemaStatements(int version);

// A file of that version: its tables and its user_version.
class TestDatabase;
void createSchema(TestDatabase& db, int version);

}  // namespace kaliro::store::testing
