/*
 * Gives each test a database file of its own in a temporary directory, filled with the default
 * data as it is opened. Tests derive from the fixture, reach the tables through managers() and add
 * nodes with storeNodes().
 */
#pragma once

#include "app/base/app_directories.h"
#include "app/store/dao/database_managers.h"
#include "app/store/migrations/default_data.h"
#include "app/store/tests/store_fixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace kaliro::routing::testing {

// A real store file with the default sets, rows and selector.
class RoutingStoreTest : public ::testing::Test {
protected:
    RoutingStoreTest()
    {
        setAppSupportDirectory(dir.path());
        store::OpenHooks hooks = store::testing::testOpenHooks(dir.filePath(QStringLiteral("zuel_database.sqlite")));
        hooks.insertDefaultData = [](sqlite3* handle) { store::insertDefaultData(handle); };
        database = std::make_unique<store::AppDatabase>(hooks);
    }
    store::DatabaseManagers managers() const { return store::DatabaseManagers(*database); }
    // Stores `count` nodes tagged "node 1", "node 2", ...; their ids in order.
    QList<qint64> storeNodes(int count)
    {
        QList<store::OutboundHandlersCompanion> rows;
        for (int i = 1; i <= count; ++i) {
            store::HandlerConfig config;
            config.mutable_outbound()->set_tag(QStringLiteral("node %1").arg(i).toStdString());
            store::OutboundHandlersCompanion row;
            row.config = config;
            rows << row;
        }
        testenv::get(managers().outboundHandlers().insertAll(rows));
        QList<qint64> ids;
        // Reads back the whole table, so nodes stored by an earlier call are in the list too.
        for (const store::OutboundHandler& node : testenv::get(managers().outboundHandlers().getAll()))
            ids << node.id;
        return ids;
    }

    // Declared before database and so destroyed after it: the store is closed before its directory
    // is removed.
    QTemporaryDir dir;
    std::unique_ptr<store::AppDatabase> database;
};

}  // namespace kaliro::routing::testing
