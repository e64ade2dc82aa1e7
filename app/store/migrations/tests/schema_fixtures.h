#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kaliro::store::testing {

// The CREATE TABLE statements of the file at `version` (1 to 6), written out by
// hand from the table layouts each release shipped, independent of the code under
// test. Version 1 is known only as far as its upgrade shows: the version-2 tables
// without apps.icon and common_ssh_keys, with five more ssh_servers columns.
QStringList schemaStatements(int version);

class TestDatabase;

// A file of that version: its tables and its user_version.
void createSchema(TestDatabase& db, int version);

// What the last release of version 2 left in its file: two subscriptions, two
// nodes (one of them from a subscription), and two entries each of domains,
// applications and networks, one marked for the proxy and one for direct.
void fillVersion2(TestDatabase& db);

// Runs the version steps from `fromVersion` as the store's lifecycle does: foreign
// keys off, in one transaction, rolled back when a step throws.
void upgrade(TestDatabase& db, int fromVersion);

// The two networks of the version-2 rows.
extern const QByteArray kIpv4Loopback;
extern const QByteArray kIpv6Documentation;

}  // namespace kaliro::store::testing
