#pragma once

#include "app/store/app_database.h"
#include "app/store/bench/benchmark_database.h"
#include "app/store/migrations/default_data.h"

#include <QDir>
#include <QTemporaryDir>

namespace kaliro::nodes {

// The store of a screenshot tool in `dir`: the schema and the default rows, no migrations.
inline store::OpenHooks screenshotStoreHooks(const QTemporaryDir& dir)
{
    store::OpenHooks hooks = store::bench::benchmarkHooks(dir);
    // SQLite takes its temporary directory once per process, and a tool's stores come and go.
    hooks.temporaryDirectory = [] { return QDir::tempPath(); };
    hooks.insertDefaultData = [](sqlite3* db) { store::insertDefaultData(db); };
    return hooks;
}

}  // namespace kaliro::nodes
