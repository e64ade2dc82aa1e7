#pragma once

#include "app/store/dao/outbound_handler_dao.h"

#include <QFuture>
#include <QString>

namespace kaliro::nodes {

// The name of a subscription added without one: "Sub N" for the smallest N from 1 up
// that no stored subscription has, one query per N tried.
QFuture<QString> nextSubscriptionName(const store::OutboundHandlerDao& dao);

}  // namespace kaliro::nodes
