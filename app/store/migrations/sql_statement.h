#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kaliro::store::migrations {

// A value bound to a statement parameter: NULL, integer, real, text or blob.
using SqlParameter = std::variant<std::monostate, std::int64_t, double, QString, QByteArray>;

// Throws StoreError with SQLite's primary and extended codes and its message, and
// the statement it came from.
[[noreturn]] void throwSqliteError(sqlite3* db, int resultCode, const QString& sql);

// The identifier in double quotes, for the table and column names of the schema.
QString quotedIdentifier(const QString& identifier);

// Runs one statement that returns no rows.
void execute(sqlite3* db, const QString& sql);

// One prepared statement. Binds values by position (from 1) and steps through
// its rows; every failure throws StoreError.
class SqlStatement {
public:
    SqlStatement(sqlite3* db, const QString& sql);
    ~SqlStatement();
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    // Makes the statement ready to run again, with every parameter NULL.
    void reset();
    void bind(int index, const SqlParameter& value);
    // Resets the statement first, so one statement serves many rows.
    void bindAll(const std::vector<SqlParameter>& values);
    // Advances to the next row; false when there is none left.
    bool step();
    // Steps until done: for statements that return no rows.
    void run();

    int columnCount() const;
    QString columnName(int index) const;
    int columnType(int index) const;  // SQLITE_INTEGER, SQLITE_TEXT, SQLITE_NULL, ...
    std::int64_t integer(int index) const;
    QString text(int index) const;
    QByteArray blob(int index) const;
    bool isNull(int index) const;
    // The index of the named result column; throws StoreError when there is none.
    int columnIndex(const QString& name) const;

private:
    sqlite3* m_db;
    sqlite3_stmt* m_statement = nullptr;
    QString m_sql;
};

}  // namespace kaliro::store::migrations
