#pragma once

#include "app/store/store_error.h"
#include "app/store/tables.h"

namespace kaliro::store {

QString rowReadErrorText(const TableDef& table, const ColumnDef& column, const SqlCell& rowidCell, const QString& reason);

// Reads one row from the current result of `statement`: the table's held columns in
// declared order from `firstColumn` on, then the row's rowid. A column that cannot be
// read (NULL where not allowed, a blob that does not parse, bad JSON) fails the read
// with an error naming the table, the column and the row id.
namespace detail {
struct RowReader {
    const TableDef& table;
    sqlite3_stmt* statement;
    int cell;
    int rowidCell;
    template <typename Kind>
    void column(int index, typename Kind::Value& field)
    {
        try {
            field = Kind::read(SqlCell{statement, cell++});
        } catch (const ColumnReadError& error) {
            throw StoreError(rowReadErrorText(table, table.column(index), SqlCell{statement, rowidCell}, error.reason));
        }
    }
};
}  // namespace detail

template <StoreRow R>
R readRow(sqlite3_stmt* statement, int firstColumn = 0)
{
    const TableDef& table = RowTraits<R>::Table::def();
    R row;
    detail::RowReader reader{table, statement, firstColumn, firstColumn + int(table.heldColumns.size())};
    visitColumns(reader, row);
    return row;
}

}  // namespace kaliro::store
