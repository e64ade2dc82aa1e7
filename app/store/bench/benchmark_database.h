#pragma once

#include "app/store/app_database.h"

#include <QTemporaryDir>

#include <string>

namespace kaliro::store::bench {

// The store's benchmarks work on a catalogue of 10,000 nodes, the size a large
// subscription set reaches.
inline constexpr int kNodes = 10000;

// Node `i` of the catalogue, a plain outbound; a benchmark adds what its scenario needs.
inline HandlerConfig catalogueNode(int i)
{
    HandlerConfig config;
    auto* outbound = config.mutable_outbound();
    outbound->set_tag("node " + std::to_string(i));
    outbound->set_address("node-" + std::to_string(i) + ".example.com");
    outbound->set_port(443);
    return config;
}

// A database file of the benchmark's own in `dir`, with the schema but neither
// migrations nor default rows.
inline OpenHooks benchmarkHooks(const QTemporaryDir& dir)
{
    OpenHooks hooks;
    hooks.databasePath = [path = dir.filePath(QLatin1String(kDatabaseFileName))] { return path; };
    hooks.temporaryDirectory = [path = dir.path()] { return path; };
    hooks.migrateSchema = [](sqlite3*, int) {};
    hooks.upgradeDropsSecrets = [](int) { return false; };
    hooks.insertDefaultData = [](sqlite3*) {};
    return hooks;
}

}  // namespace kaliro::store::bench
