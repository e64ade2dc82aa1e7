#pragma once

#include "app/store/connection.h"

namespace kaliro::store {

// The node rows a query selects, leaving out the ones whose configuration does not
// parse: one damaged row must not hide the whole catalogue. The rows left out stay in
// the store as they are; each is logged, and the user told how many there are, the
// first time this process meets it.
QList<OutboundHandler> readableNodes(Connection& connection, const Query<OutboundHandlersTable>& query);

}  // namespace kaliro::store
