#pragma once

#include "app/core_control/config/config_store_reader.h"

namespace kaliro::store {
class AppDatabase;
}

namespace kaliro::core_control {

// The configuration build's reads over the local store. Every call is one read
// transaction on the store's worker, which the calling thread waits for: call it off
// the UI thread, as the builder does. Lists come in row order (rowid): SQLite would
// otherwise return the tables keyed by name in key order, and the core receives the
// rules, servers and set members in the order the user made them.
class StoreConfigReader : public ConfigStoreReader {
public:
    explicit StoreConfigReader(store::AppDatabase& database) : m_database(&database) {}

    std::optional<CustomRouteModeRow> customRouteMode(const QString& name) override;
    std::vector<DnsServerRow> dnsServers() override;
    std::vector<zuel::Record> dnsRecords() override;
    SetRows setRows() override;
    std::vector<SelectorRow> selectorsNamed(const std::vector<QString>& names) override;
    std::vector<NodeRow> nodesByIds(const std::vector<qint64>& ids) override;

private:
    store::AppDatabase* m_database;
};

}  // namespace kaliro::core_control
