/*
 * Checks a column map against its table's description and turns the failures into one text for the
 * user. All columns are visited, so one report can hold several failures, in table order.
 */
#include "app/store/integrity_check.h"

namespace kaliro::store {

IntegrityReport checkIntegrity(const TableDef& table, const ColumnMap& map, bool inserting)
{
    IntegrityReport report;
    const PlacedValues placed(table, map);
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const ColumnDef& column = table.columns[i];
        if (!column.covered)
            continue;
        // The placed values run parallel to table.columns, so index i means the same column in
        // both. An absent value differs from a present null: absence fails only for a required
        // column on insert, while an update may leave any column out.
        if (const SqlValue* value = placed.columns[i]) {
            if (isNull(*value) && !column.nullable)
                report.failures.push_back(
                    {column.fieldName,
                     QStringLiteral("This column is not nullable and doesn't have a default value. Null fields thus can't be inserted.")});
        } else if (inserting && column.required) {
            report.failures.push_back({column.fieldName, QStringLiteral("This value was required, but isn't present")});
        }
    }
    return report;
}

QString integrityErrorText(const QString& instanceText, const IntegrityReport& report)
{
    QString text = QStringLiteral("Sorry, ") + instanceText + QStringLiteral(" cannot be used for that because: \n");
    for (const IntegrityReport::Failure& failure : report.failures)
        text += QStringLiteral("• ") + failure.field + QStringLiteral(": ") + failure.message + QLatin1Char('\n');
    return text;
}

}  // namespace kaliro::store
