/*
 * Builds selector configs and converts landing chains between the app's qint64 ids and the
 * config's quint32 ids.
 */
#include "app/nodes/selectors/selector_rules.h"

namespace kaliro::nodes::selectors {

zuel::SelectorConfig newSelectorConfig(const QString& tag)
{
    zuel::SelectorConfig selector;
    selector.set_tag(tag.toStdString());
    selector.mutable_filter()->set_all(true);
    return selector;
}

bool usesBalanceStrategy(zuel::SelectorStrategy strategy) { return strategy != zuel::LEAST_PING && strategy != zuel::MOST_THROUGHPUT; }

QList<qint64> landHandlerIds(const zuel::SelectorConfig& selector)
{
    return QList<qint64>(selector.landhandlers().begin(), selector.landhandlers().end());
}

void setLandHandlerIds(zuel::SelectorConfig& selector, const QList<qint64>& ids)
{
    // Cleared first because add_landhandlers appends: setting [3] over [1, 2] must give [3], not
    // [1, 2, 3].
    selector.clear_landhandlers();
    for (qint64 id : ids)
        selector.add_landhandlers(static_cast<quint32>(id));
}

}  // namespace kaliro::nodes::selectors
