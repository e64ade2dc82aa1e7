#pragma once

#include "app/base/replay_stream.h"
#include "app/store/app_database.h"
#include "app/store/dao/outbound_handler_dao.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace kaliro::core_control {

// The set tables whose changes the running core must see.
enum class SetTable { atomicDomainSets, greatDomainSets, atomicIpSets, greatIpSets, cidrs, apps };
inline constexpr SetTable kSetTables[] = {SetTable::atomicDomainSets, SetTable::greatDomainSets, SetTable::atomicIpSets,
                                          SetTable::greatIpSets,      SetTable::cidrs,           SetTable::apps};

// The debug text logged when the table changed.
QString setTableLogLabel(SetTable table);

// What the core controller and the proxy state read and write in the local store.
class CoreStoreAccess {
public:
    explicit CoreStoreAccess(store::AppDatabase& database) : m_database(&database), m_nodes(database) {}

    QFuture<std::optional<store::OutboundHandler>> nodeById(qint64 id) const { return m_nodes.nodeById(id); }
    const store::OutboundHandlerDao& nodes() const { return m_nodes; }
    // The custom_route_modes row of that name, or none.
    QFuture<std::optional<store::CustomRouteMode>> customRouteMode(const QString& name) const;

    // Watches all rows of the table: `onResult` runs on `context`'s thread with the
    // current content first, then after every change (also changes the core writes).
    [[nodiscard]] StreamSubscription watchSetTable(SetTable table, QObject* context, std::function<void()> onResult) const;

private:
    store::AppDatabase* m_database;
    store::OutboundHandlerDao m_nodes;
};

}  // namespace kaliro::core_control
