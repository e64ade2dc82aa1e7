#pragma once

#include "app/store/store_error.h"
#include "app/store/tables.h"

namespace kaliro::store {

QString rowReadErrorText(const ReadSite& site, const QString& reason);

// Reads one row from the current result of `statement`: the table's held columns in
// declared order from `firstColumn` on, then the row's rowid. A column that cannot be
// read (NULL where not allowed, a blob that does not parse, bad JSON) fails the read
// with an error naming the table, the column and the row id. The rows read with one
// StoredMessages share the stored messages it keeps (SharedMessageKind), which its
// checkAll() checks once the last row is read; without, each row parses its own.
namespace detail {
struct RowReader {
    const TableDef& table;
    sqlite3_stmt* statement;
    StoredMessages* messages;
    int cell;
    int rowidCell;
    template <typename Kind>
    void column(int index, typename Kind::Value& field)
    {
        const SqlCell source{statement, cell++, messages, &table, index, rowidCell};
        try {
            field = Kind::read(source);
        } catch (const ColumnReadError& error) {
            throw StoreError(rowReadErrorText(source.site(), error.reason));
        }
    }
};
}  // namespace detail

// The same into a row made in place (the end of a list of rows): a row moved into its
// list moves each of its messages.
template <StoreRow R>
void readRowInto(R& row, sqlite3_stmt* statement, StoredMessages* messages = nullptr, int firstColumn = 0)
{
    const TableDef& table = RowTraits<R>::Table::def();
    detail::RowReader reader{table, statement, messages, firstColumn, firstColumn + int(table.heldColumns.size())};
    visitColumns(reader, row);
}

template <StoreRow R>
R readRow(sqlite3_stmt* statement, StoredMessages* messages = nullptr, int firstColumn = 0)
{
    R row;
    readRowInto(row, statement, messages, firstColumn);
    return row;
}

}  // namespace kaliro::store
