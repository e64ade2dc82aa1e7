/*
 * Subscribes to the set tables once and hands later changes to a single callback; after cancel()
 * drops the subscriptions, watch() can set them up afresh.
 */
#include "app/core_control/controller/set_table_watches.h"

#include "app/core_control/controller/core_store_access.h"
#include "app/base/app_logger.h"

#include <memory>

namespace kaliro::core_control {

SetTableWatches::SetTableWatches(QObject* context, CoreStoreAccess& store, std::function<void()> onChange)
    : m_context(context), m_store(store), m_onChange(std::move(onChange))
{
}

void SetTableWatches::watch()
{
    if (!m_watches.empty())
        return;
    for (SetTable table : kSetTables) {
        // A flag per table, shared because the callback outlives this loop pass; one common flag
        // would skip just one table's first result.
        auto first = std::make_shared<bool>(true);
        m_watches.push_back(m_store.watchSetTable(table, m_context, [this, first, table] {
            if (std::exchange(*first, false))
                return;  // the current content, which the running core has
            appLogger().debug(setTableLogLabel(table));
            m_onChange();
        }));
    }
}

}  // namespace kaliro::core_control
