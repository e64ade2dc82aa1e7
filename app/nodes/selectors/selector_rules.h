#pragma once

#include "zuel/selector.pb.h"

#include <QList>
#include <QString>

namespace kaliro::nodes::selectors {

// A selector as the user adds it: the name as its tag, every node, no landing chain;
// the strategies unset, which read as ALL and RANDOM.
zuel::SelectorConfig newSelectorConfig(const QString& tag);

// The balance strategy matters only where the core spreads the traffic over several
// picked nodes: not for LEAST_PING and MOST_THROUGHPUT, which pick one.
bool usesBalanceStrategy(zuel::SelectorStrategy strategy);

// The landing chain as node ids, in chain order.
QList<qint64> landHandlerIds(const zuel::SelectorConfig& selector);
void setLandHandlerIds(zuel::SelectorConfig& selector, const QList<qint64>& ids);

}  // namespace kaliro::nodes::selectors
