#include "app/core_control/config/store_download_handlers.h"

#include "app/core_control/config/outbound_sections.h"
#include "app/base/futures.h"

namespace kaliro::core_control {

QFuture<std::vector<zuel::HandlerConfig>> StoreDownloadHandlers::usableHandlersFastestFirst()
{
    store::NodeQuery query;
    query.usableOnly = true;
    query.fastestFirst = true;
    // Converted on the thread pool: a large node list would otherwise hold up the
    // store's worker.
    return thenOnPool(m_nodes.queryNodes(query), [](const QList<store::OutboundHandler>& rows) {
        std::vector<NodeRow> nodes;
        nodes.reserve(std::size_t(rows.size()));
        for (const store::OutboundHandler& row : rows)
            nodes.push_back(NodeRow{row.id, row.config});
        return handlerConfigsOfNodes(nodes);
    });
}

}  // namespace kaliro::core_control
