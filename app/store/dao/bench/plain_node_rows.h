#pragma once

#include "app/store/dao/outbound_handler_dao.h"

#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace kaliro::store::bench {

// The store's node columns as plain values, read and written with SQLite's C API
// alone: the yardstick the typed store's reads and inserts are measured against.
struct PlainNode {
    qint64 id = 0;
    bool selected = false;
    std::string countryCode;
    std::string sni;
    double speed = 0;
    qint64 ping = 0;
    qint64 ok = 0;
    std::string serverIp;
    std::string config;  // the serialized message, unparsed
    std::optional<qint64> subId;
};

// The nodes' stored values, the configuration serialized once: what a plain insert binds.
std::vector<PlainNode> plainNodes(const QList<OutboundHandler>& nodes);

// Every node row with the columns a stored row holds, one reused statement.
std::vector<PlainNode> readPlainNodes(sqlite3* handle);

// The group (when missing), each node and its membership in one transaction, two
// reused statements.
void insertPlainNodesIntoGroup(sqlite3* handle, const std::vector<PlainNode>& nodes, const std::string& groupName);

}  // namespace kaliro::store::bench
