#include "app/store/row_reader.h"

namespace kaliro::store {

QString rowReadErrorText(const TableDef& table, const ColumnDef& column, const SqlCell& rowidCell, const QString& reason)
{
    const QString rowid = rowidCell.isNull() ? QStringLiteral("?") : QString::number(rowidCell.integer());
    return QStringLiteral("Cannot read column %1 of %2 row %3: %4").arg(column.sqlName, table.name, rowid, reason);
}

}  // namespace kaliro::store
