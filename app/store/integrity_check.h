#pragma once

#include "app/store/row_values.h"
#include "app/store/store_error.h"

#include <vector>

namespace kaliro::store {

// The failures of one check, in the order found, keyed by field name. Empty when the
// values may be written.
struct IntegrityReport {
    struct Failure {
        QString field;
        QString message;
    };
    std::vector<Failure> failures;
    bool isEmpty() const { return failures.empty(); }
};

// Looks at the plain columns of a value set (its column map with nulls left out):
// a null where the column is not nullable fails, and on insert so does a required
// column that is absent. Message, list and enum columns are left to SQLite.
IntegrityReport checkIntegrity(const TableDef& table, const ColumnMap& map, bool inserting);

// "Sorry, <text form> cannot be used for that because: \n• field: message\n..."
QString integrityErrorText(const QString& instanceText, const IntegrityReport& report);

template <typename I>
IntegrityReport checkIntegrity(const I& instance, bool inserting = false)
{
    if constexpr (StoreRow<I>)
        return checkIntegrity(RowTraits<I>::Table::def(), columnMap(instance, true), inserting);
    else
        return checkIntegrity(CompanionTraits<I>::Table::def(), columnMap(instance), inserting);
}

// Throws StoreError with the check's text when the report is not empty.
template <typename I>
void requireIntegrity(const I& instance, bool inserting)
{
    const IntegrityReport report = checkIntegrity(instance, inserting);
    if (!report.isEmpty())
        throw StoreError(integrityErrorText(toString(instance), report));
}

}  // namespace kaliro::store
