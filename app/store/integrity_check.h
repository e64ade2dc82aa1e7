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

// Looks at the plain columns of a value set's column map: a null where the column is not nullable fails, and on insert so does a required
// column that is absent. Message, list and enum columns are left to SQLite.
IntegrityReport checkIntegrity(const TableDef& table, const ColumnMap& map, bool inserting);

// "Sorry, <text form> cannot be used for that because: \n• field: message\n..."
QString integrityErrorText(const QString& instanceText, const IntegrityReport& report);

namespace detail {

template <typename I>
const TableDef& tableOf()
{
    if constexpr (StoreRow<I>)
        return RowTraits<I>::Table::def();
    else
        return CompanionTraits<I>::Table::def();
}

}  // namespace detail

template <typename I>
IntegrityReport checkIntegrity(const I& instance, bool inserting = false)
{
    return checkIntegrity(detail::tableOf<I>(), columnMap(instance, true), inserting);
}

// The instance's column map, checked: throws StoreError with the check's text when the
// check fails. One map serves the check and the statement (a node's configuration is
// serialized once). A row's nulls are bound as NULL unless `nullsAsAbsent`; either way
// the check finds the same, since only a nullable column of a row can hold null.
template <typename I>
ColumnMap checkedColumnMap(const I& instance, bool inserting, bool nullsAsAbsent = true)
{
    ColumnMap map = columnMap(instance, nullsAsAbsent);
    const IntegrityReport report = checkIntegrity(detail::tableOf<I>(), map, inserting);
    if (!report.isEmpty())
        throw StoreError(integrityErrorText(toString(instance), report));
    return map;
}

// Throws StoreError with the check's text when the report is not empty.
template <typename I>
void requireIntegrity(const I& instance, bool inserting)
{
    checkedColumnMap(instance, inserting);
}

}  // namespace kaliro::store
