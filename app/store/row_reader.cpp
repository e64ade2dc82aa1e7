/*
 * Words the error for a column that could not be read.
 */
#include "app/store/row_reader.h"

namespace kaliro::store {

QString rowReadErrorText(const ReadSite& site, const QString& reason)
{
    const QString rowid = site.rowid ? QString::number(*site.rowid) : QStringLiteral("?");
    // One arg() call fills all places together, so a "%1" inside the reason stays as it is.
    return QStringLiteral("Cannot read column %1 of %2 row %3: %4").arg(site.table->column(site.column).sqlName, site.table->name, rowid, reason);
}

}  // namespace kaliro::store
