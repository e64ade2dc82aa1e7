#include "app/store/migrations/schema_migrator.h"
#include "app/store/migrations/schema_shape.h"
#include "app/store/migrations/tests/schema_fixtures.h"
#include "app/store/migrations/tests/test_database.h"

#include <gtest/gtest.h>

namespace kaliro::store::migrations {
namespace {

// What the steps create and add comes from these snapshots: each must create
// exactly the tables its version shipped, in creation order, statement for statement.
TEST(SchemaSnapshots, EachCreatesTheTablesOfItsVersion)
{
    struct Case {
        int version;
        const SchemaSnapshot& (*snapshot)();
    };
    const Case cases[] = {{2, schema2}, {3, schema3}, {4, schema4}, {5, schema5}, {6, schema6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(c.snapshot().version(), c.version);
        testing::TestDatabase db;
        SchemaMigrator(db.handle(), c.snapshot()).createAllTables();
        QStringList created;
        for (const QVariantList& row : db.rows(QStringLiteral(
                 "SELECT sql FROM sqlite_master WHERE type = 'table' AND name != 'sqlite_sequence' ORDER BY rowid")))
            created << row.front().toString();
        EXPECT_EQ(created, testing::schemaStatements(c.version));
    }
}

}  // namespace
}  // namespace kaliro::store::migrations
