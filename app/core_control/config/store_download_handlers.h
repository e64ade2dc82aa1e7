#pragma once

#include "app/core_control/downloads/file_downloader.h"
#include "app/store/dao/outbound_handler_dao.h"

namespace kaliro::core_control {

// The nodes a download through the core may use, from the local store: every node
// whose last test did not fail (untested ones included), fastest first, each as the
// core gets it (tagged with its id, no TLS key-log file).
class StoreDownloadHandlers : public DownloadHandlerSource {
public:
    explicit StoreDownloadHandlers(store::OutboundHandlerDao nodes) : m_nodes(nodes) {}

    QFuture<std::vector<zuel::HandlerConfig>> usableHandlersFastestFirst() override;

private:
    store::OutboundHandlerDao m_nodes;
};

}  // namespace kaliro::core_control
