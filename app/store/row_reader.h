#pragma once

#include "app/store/store_error.h"
#include "app/store/tables.h"

namespace kaliro::store {

QString rowReadErrorText(const TableDef& table, const ColumnDef& column, const SqlCell& rowidCell, const QString& reason);

// Reads one row from the current result of `statement`: the table's held columns in
// declared order from `firstColumn` on, then the row's rowid. A column that cannot be
// read (NULL where not allowed, a blob that does not parse, bad JSON) fails the read
// with an error naming the table, the column and the row id. The rows read with one
// `arena` share the messages parsed into it (SharedMessageKind); without, each row
// owns its own.
namespace detail {
struct RowReader {
    const TableDef& table;
    sqlite3_stmt* statement;
    MessageArena* arena;
    int cell;
    int rowidCell;
    template <typename Kind>
    void column(int index, typename Kind::Value& field)
    {
        try {
            field = Kind::read(SqlCell{statement, cell++, arena});
        } catch (const ColumnReadError& error) {
            throw StoreError(rowReadErrorText(table, table.column(index), SqlCell{statement, rowidCell, nullptr}, error.reason));
        }
    }
};
}  // namespace detail

template <StoreRow R>
R readRow(sqlite3_stmt* statement, MessageArena* arena = nullptr, int firstColumn = 0)
{
    const TableDef& table = RowTraits<R>::Table::def();
    R row;
    detail::RowReader reader{table, statement, arena, firstColumn, firstColumn + int(table.heldColumns.size())};
    visitColumns(reader, row);
    return row;
}

}  // namespace kaliro::store
