/*
 * Builds and throws the StoreErrors of the table managers, outside the class template.
 */
#include "app/store/dao/table_manager.h"

namespace kaliro::store::detail {

void throwUnconditionedWrite(const QString& operation, const QString& table)
{
    throw StoreError(QStringLiteral("Refused to %1 every row of %2: the manager has no condition").arg(operation, table));
}

void throwElementCount(const char* text, const QString& table)
{
    // The text comes first because callers match the message's beginning.
    throw StoreError(QStringLiteral("%1 (%2)").arg(QLatin1String(text), table));
}

}  // namespace kaliro::store::detail
