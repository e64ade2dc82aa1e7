/*
 * Wraps an SQLite prepared statement so that it is compiled on construction, filled by bind(),
 * advanced by step() and finalized on destruction. The column readers refer to the row that the
 * last step() reached. Failed prepare, bind and step calls end in throwSqliteError(), which reads
 * the details from the connection and so has to come before other work on it. Text crosses the
 * boundary as UTF-8.
 */
#include "app/store/migrations/sql_statement.h"

#include "app/store/store_error.h"

#include <sqlite3.h>

namespace kaliro::store::migrations {
namespace {
// Our own DDL, or the SQL of an index the file holds: long enough to recognise.
QString excerpt(const QString& sql)
{
    constexpr int kMaxLength = 160;
    // Collapsing line breaks and runs of spaces first lets the 160 characters hold more of the
    // statement.
    const QString simplified = sql.simplified();
    return simplified.size() <= kMaxLength ? simplified : simplified.left(kMaxLength) + QStringLiteral("…");
}
}  // namespace

void throwSqliteError(sqlite3* db, int resultCode, const QString& sql)
{
    // Without a connection the given code is all there is, so it serves as the extended code too.
    const int extended = db ? sqlite3_extended_errcode(db) : resultCode;
    QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(resultCode));
    if (!sql.isEmpty())
        message += QStringLiteral(" (in: %1)").arg(excerpt(sql));
    // The low byte of an extended code is its primary code: 2067 (SQLITE_CONSTRAINT_UNIQUE) & 0xff
    // gives 19 (SQLITE_CONSTRAINT).
    throw StoreError(resultCode & 0xff, extended, message);
}

QString quotedIdentifier(const QString& identifier) { return QLatin1Char('"') + identifier + QLatin1Char('"'); }

void execute(sqlite3* db, const QString& sql) { SqlStatement(db, sql).run(); }

SqlStatement::SqlStatement(sqlite3* db, const QString& sql) : m_db(db), m_sql(sql)
{
    // The null tail pointer means that only the first statement in the text is compiled.
    const int rc = sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &m_statement, nullptr);
    if (rc != SQLITE_OK) {
        // A constructor that throws gets no destructor call, so the handle is released here.
        sqlite3_finalize(m_statement);
        throwSqliteError(m_db, rc, sql);
    }
}

SqlStatement::~SqlStatement() { sqlite3_finalize(m_statement); }

void SqlStatement::bind(int index, const SqlParameter& value)
{
    int rc = SQLITE_OK;
    if (std::holds_alternative<std::monostate>(value)) {
        rc = sqlite3_bind_null(m_statement, index);
    } else if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        rc = sqlite3_bind_int64(m_statement, index, *integer);
    } else if (const auto* real = std::get_if<double>(&value)) {
        rc = sqlite3_bind_double(m_statement, index, *real);
    } else if (const auto* text = std::get_if<QString>(&value)) {
        const QByteArray utf8 = text->toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy, as utf8 is gone at the end of this
        // block.
        rc = sqlite3_bind_text64(m_statement, index, utf8.constData(), utf8.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    } else {
        const QByteArray& bytes = std::get<QByteArray>(value);
        // A zero-length blob, not NULL: an empty message is stored as the empty blob.
        rc = sqlite3_bind_blob64(m_statement, index, bytes.isNull() ? "" : bytes.constData(), bytes.size(),
                                 SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK)
        throwSqliteError(m_db, rc, m_sql);
}

void SqlStatement::reset()
{
    // The outcome of the last run was reported by step(); nothing is left to report.
    sqlite3_reset(m_statement);
    // sqlite3_reset() keeps the old bindings, so they are cleared separately.
    sqlite3_clear_bindings(m_statement);
}

void SqlStatement::bindAll(const std::vector<SqlParameter>& values)
{
    // SQLite refuses to bind while a statement is still running. Parameters beyond the end of
    // `values` stay NULL.
    reset();
    for (std::size_t i = 0; i < values.size(); ++i)
        bind(static_cast<int>(i) + 1, values[i]);
}

bool SqlStatement::step()
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Ends the failed run before the exception leaves, so the statement does not stay active
    // during the caller's rollback.
    sqlite3_reset(m_statement);
    throwSqliteError(m_db, rc, m_sql);
}

void SqlStatement::run()
{
    while (step()) {
    }
}

int SqlStatement::columnCount() const { return sqlite3_column_count(m_statement); }

QString SqlStatement::columnName(int index) const
{
    return QString::fromUtf8(sqlite3_column_name(m_statement, index));
}

int SqlStatement::columnType(int index) const { return sqlite3_column_type(m_statement, index); }

std::int64_t SqlStatement::integer(int index) const { return sqlite3_column_int64(m_statement, index); }

QString SqlStatement::text(int index) const
{
    // The text is fetched before its length because this call may convert the value to UTF-8,
    // which changes the byte count.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, index));
    return QString::fromUtf8(data, sqlite3_column_bytes(m_statement, index));
}

QByteArray SqlStatement::blob(int index) const
{
    // SQLite returns a null pointer for NULL and for a zero-length blob alike; isNull() tells them
    // apart.
    const void* data = sqlite3_column_blob(m_statement, index);
    return QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(m_statement, index));
}

// Ask this before reading the value: after a type conversion SQLite leaves the column type
// undefined.
bool SqlStatement::isNull(int index) const { return columnType(index) == SQLITE_NULL; }

int SqlStatement::columnIndex(const QString& name) const
{
    // The match is case-sensitive, and of several columns with the same name the first wins.
    for (int i = 0; i < columnCount(); ++i) {
        if (columnName(i) == name)
            return i;
    }
    throw StoreError(QStringLiteral("no column \"%1\" in the result of: %2").arg(name, excerpt(m_sql)));
}

}  // namespace kaliro::store::migrations
