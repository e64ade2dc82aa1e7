#include "app/store/connection.h"

#include <sqlite3.h>

namespace kaliro::store {

namespace {

// Enough for every statement the application forms; a query with a long IN list
// makes new texts, so the cache is emptied when it grows past this.
constexpr int kStatementCacheLimit = 256;

QString savepointName(int depth) { return QStringLiteral("\"kaliro_savepoint_%1\"").arg(depth); }

}  // namespace

StoreError sqliteError(int code, const QString& message)
{
    return StoreError(code & 0xff, code, QStringLiteral("%1 (code %2)").arg(message).arg(code));
}

StoreError sqliteError(sqlite3* handle)
{
    return sqliteError(sqlite3_extended_errcode(handle), QString::fromUtf8(sqlite3_errmsg(handle)));
}

Connection::Connection(sqlite3* handle, std::chrono::milliseconds busyRetryLimit) : m_handle(handle), m_busyRetryLimit(busyRetryLimit) {}

Connection::~Connection()
{
    for (sqlite3_stmt* statement : std::as_const(m_statements))
        sqlite3_finalize(statement);
    sqlite3_close_v2(m_handle);
}

void Connection::fail() const { throw sqliteError(m_handle); }

qint64 Connection::changes() const { return sqlite3_changes64(m_handle); }

namespace {

// Binds `value` in place (SQLite keeps no copy): it, and a text's UTF-8 bytes, which
// go to `utf8`, must stay until the statement is bound anew or finalized.
int bindValue(sqlite3_stmt* statement, int index, const SqlValue& value, QByteArray& utf8)
{
    if (const auto* integer = std::get_if<qint64>(&value))
        return sqlite3_bind_int64(statement, index, *integer);
    if (const auto* real = std::get_if<double>(&value))
        return sqlite3_bind_double(statement, index, *real);
    if (const auto* text = std::get_if<QString>(&value)) {
        utf8 = text->toUtf8();
        return sqlite3_bind_text64(statement, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_STATIC, SQLITE_UTF8);
    }
    if (const auto* bytes = std::get_if<QByteArray>(&value)) {
        // An empty blob must stay a blob: binding a null pointer would store NULL.
        return bytes->isEmpty()
                   ? sqlite3_bind_zeroblob(statement, index, 0)
                   : sqlite3_bind_blob64(statement, index, bytes->constData(), sqlite3_uint64(bytes->size()), SQLITE_STATIC);
    }
    return sqlite3_bind_null(statement, index);
}

}  // namespace

void Connection::bind(sqlite3_stmt* statement, const QList<SqlValue>& arguments, BoundTexts& texts)
{
    // The arguments and the UTF-8 texts outlive the statement's run, which clears its
    // bindings at the end.
    int index = 1;
    for (const SqlValue& argument : arguments) {
        QByteArray utf8;
        if (bindValue(statement, index, argument, utf8) != SQLITE_OK)
            fail();
        if (!utf8.isNull())
            texts.push_back(std::move(utf8));
        ++index;
    }
}

void Connection::run(const QString& sql, const QList<SqlValue>& arguments, const std::function<void(sqlite3_stmt*)>* onRow)
{
    sqlite3_stmt* statement = m_statements.value(sql);
    bool cached = statement != nullptr && !sqlite3_stmt_busy(statement);
    if (!cached) {
        if (m_running == 0 && m_statements.size() >= kStatementCacheLimit) {
            for (sqlite3_stmt* old : std::as_const(m_statements))
                sqlite3_finalize(old);
            m_statements.clear();
        }
        const QByteArray utf8 = sql.toUtf8();
        statement = nullptr;
        if (sqlite3_prepare_v3(m_handle, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK)
            fail();
        // A statement that is busy (run again from a row callback) gets a copy of its own.
        cached = !m_statements.contains(sql);
        if (cached)
            m_statements.insert(sql, statement);
    }
    struct Finish {
        Connection& connection;
        sqlite3_stmt* statement;
        bool cached;
        ~Finish()
        {
            --connection.m_running;
            if (cached) {
                sqlite3_reset(statement);
                sqlite3_clear_bindings(statement);
            } else {
                sqlite3_finalize(statement);
            }
        }
    };
    BoundTexts texts;  // declared before `finish`, so they outlive the bindings
    ++m_running;
    Finish finish{*this, statement, cached};
    bind(statement, arguments, texts);
    for (;;) {
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_DONE)
            return;
        if (rc != SQLITE_ROW)
            throw sqliteError(rc, QString::fromUtf8(sqlite3_errmsg(m_handle)));
        if (onRow)
            (*onRow)(statement);
    }
}

void Connection::execute(const QString& sql, const QList<SqlValue>& arguments) { run(sql, arguments, nullptr); }

void Connection::query(const QString& sql, const QList<SqlValue>& arguments, const std::function<void(sqlite3_stmt*)>& onRow)
{
    run(sql, arguments, &onRow);
}

void Connection::requireWritable() const
{
    if (m_depth > 0 && m_readOnly)
        throw StoreError(QStringLiteral("A write was attempted inside a read transaction"));
}

void Connection::begin(bool readOnly)
{
    if (m_depth == 0) {
        retryWhileBusy(m_busyRetryLimit, [&] {
            if (!readOnly) {
                execute(QStringLiteral("BEGIN IMMEDIATE"));  // takes no lock when busy
                return;
            }
            // A deferred BEGIN takes no lock and never meets a busy file; a read of the
            // schema version takes the shared lock, held until the transaction ends.
            execute(QStringLiteral("BEGIN"));
            try {
                execute(QStringLiteral("PRAGMA schema_version"));
            } catch (...) {
                sqlite3_exec(m_handle, "ROLLBACK", nullptr, nullptr, nullptr);
                throw;
            }
        });
        m_readOnly = readOnly;
        m_changesBeforeTransaction = m_changes;
    } else {
        if (!readOnly)
            requireWritable();
        execute(QStringLiteral("SAVEPOINT ") + savepointName(m_depth));
    }
    ++m_depth;
}

void Connection::commit()
{
    if (m_depth == 1) {
        // A busy COMMIT leaves the transaction open, its writes in place: try it again.
        retryWhileBusy(m_busyRetryLimit, [&] { execute(QStringLiteral("COMMIT")); });
        m_readOnly = false;
    } else {
        execute(QStringLiteral("RELEASE ") + savepointName(m_depth - 1));
    }
    --m_depth;
}

void Connection::rollback()
{
    // Errors are ignored: SQLite may have rolled back already (a full disk, an
    // interrupted statement), and the original error is the one to pass on.
    if (m_depth == 1) {
        sqlite3_exec(m_handle, "ROLLBACK", nullptr, nullptr, nullptr);
        m_readOnly = false;
        m_changes = m_changesBeforeTransaction;
    } else {
        const QByteArray name = savepointName(m_depth - 1).toUtf8();
        sqlite3_exec(m_handle, QByteArray("ROLLBACK TO " + name + "; RELEASE " + name).constData(), nullptr, nullptr, nullptr);
    }
    --m_depth;
}

namespace {

quint64 bit(std::size_t position) { return quint64(1) << position; }

// The columns an insert leaves out that the application fills in.
quint64 appDefaultColumns(const TableDef& table)
{
    quint64 columns = 0;
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        if (table.columns[i].defaultValue.hasAppValue)
            columns |= bit(i);
    return columns;
}

// `"a" = ?, "b" = ?` (or `"a" = excluded."a"`), in declared order, rowid last.
QStringList assignments(const TableDef& table, quint64 columns, bool rowid, bool fromExcluded)
{
    QStringList parts;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        if (!(columns & bit(i)))
            continue;
        const QString name = quoteIdentifier(table.columns[i].sqlName);
        parts << name + (fromExcluded ? QStringLiteral(" = excluded.") + name : QStringLiteral(" = ?"));
    }
    if (rowid)
        parts << QStringLiteral("rowid = ?");
    return parts;
}

QString insertText(const TableDef& table, InsertMode mode, quint64 given, bool rowid,
                   const std::optional<std::pair<quint64, bool>>& conflict)
{
    QString sql = QStringLiteral("INSERT ");
    if (mode == InsertMode::ignore)
        sql += QStringLiteral("OR IGNORE ");
    else if (mode == InsertMode::replace)
        sql += QStringLiteral("OR REPLACE ");
    sql += QStringLiteral("INTO ") + quoteIdentifier(table.name);
    const quint64 written = given | appDefaultColumns(table);
    if (written == 0 && !rowid) {
        sql += QStringLiteral(" DEFAULT VALUES");
    } else {
        QStringList columns;
        for (std::size_t i = 0; i < table.columns.size(); ++i)
            if (written & bit(i))
                columns << quoteIdentifier(table.columns[i].sqlName);
        if (rowid)
            columns << QStringLiteral("rowid");
        const QStringList marks(columns.size(), QStringLiteral("?"));
        sql += QStringLiteral(" (%1) VALUES (%2)").arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        if (mode == InsertMode::upsert) {
            QStringList keys;
            quint64 keyColumns = 0;
            for (const QString& key : table.keyColumns) {
                keys << quoteIdentifier(key);
                if (const ColumnDef* column = table.column(key))
                    keyColumns |= bit(std::size_t(column - table.columns.data()));
            }
            const QStringList set = conflict ? assignments(table, conflict->first, conflict->second, false)
                                             : assignments(table, given & ~keyColumns, false, true);
            sql += QStringLiteral(" ON CONFLICT (%1) DO ").arg(keys.join(QStringLiteral(", ")));
            sql += set.isEmpty() ? QStringLiteral("NOTHING") : QStringLiteral("UPDATE SET ") + set.join(QStringLiteral(", "));
        }
    }
    return sql;
}

QString returnedColumnsText(const TableDef& table)
{
    QStringList columns;
    for (const QString& column : table.heldColumns)
        columns << quoteIdentifier(column);
    return QStringLiteral(" RETURNING ") + columns.join(QStringLiteral(", ")) + QStringLiteral(", rowid");
}

// The values of the given columns in declared order, rowid last.
void appendValues(QList<SqlValue>& arguments, const TableDef& table, const PlacedValues& values, bool withAppDefaults)
{
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        if (const SqlValue* value = values.columns[i])
            arguments << *value;
        else if (withAppDefaults && table.columns[i].defaultValue.hasAppValue)
            arguments << table.columns[i].defaultValue.appValue;
    }
    if (values.rowid)
        arguments << *values.rowid;
}

}  // namespace

QString Connection::statementText(const StatementShape& shape)
{
    if (const auto found = m_texts.constFind(shape); found != m_texts.cend())
        return *found;
    const TableDef& table = *shape.table;
    QString text;
    switch (shape.part) {
    case StatementShape::Part::insert:
        text = insertText(table, shape.mode, shape.columns, shape.rowid,
                          shape.conflictGiven ? std::optional(std::pair(shape.conflictColumns, shape.conflictRowid)) : std::nullopt);
        // An upsert that updates leaves SQLite's last insert rowid as it was: only the
        // returned rowid names the row it wrote.
        if (shape.returning)
            text += returnedColumnsText(table);
        else if (shape.mode == InsertMode::upsert)
            text += QStringLiteral(" RETURNING rowid");
        break;
    case StatementShape::Part::updateSet:
        text = QStringLiteral("UPDATE ") + quoteIdentifier(table.name) + QStringLiteral(" SET ")
               + assignments(table, shape.columns, shape.rowid, false).join(QStringLiteral(", "));
        break;
    case StatementShape::Part::returnedColumns:
        text = returnedColumnsText(table);
        break;
    }
    // Column sets come from the application's code, so there are few shapes; the limit
    // only guards against a caller that forms ever new ones.
    if (m_texts.size() >= kStatementCacheLimit)
        m_texts.clear();
    m_texts.insert(shape, text);
    return text;
}

qint64 Connection::insertMap(const TableDef& table, const ColumnMap& values, InsertMode mode, const ColumnMap* onConflict,
                             const std::function<void(sqlite3_stmt*)>* onReturnedRow)
{
    requireWritable();
    // Absent columns with an application default take it now; the others are left
    // to SQLite's default or NULL.
    const PlacedValues given(table, values);
    StatementShape shape;
    shape.table = &table;
    shape.part = StatementShape::Part::insert;
    shape.mode = mode;
    shape.columns = given.present;
    shape.rowid = given.rowid != nullptr;
    shape.returning = onReturnedRow != nullptr;
    QList<SqlValue> arguments;
    arguments.reserve(qsizetype(table.columns.size()) + 1);
    appendValues(arguments, table, given, true);
    if (onConflict && mode == InsertMode::upsert) {
        const PlacedValues conflict(table, *onConflict);
        shape.conflictGiven = true;
        shape.conflictColumns = conflict.present;
        shape.conflictRowid = conflict.rowid != nullptr;
        if (!arguments.isEmpty())  // with nothing to insert the statement is DEFAULT VALUES, without a conflict clause
            appendValues(arguments, table, conflict, false);
    }
    const QString sql = statementText(shape);

    qint64 rowid = 0;
    if (onReturnedRow) {
        const int rowidIndex = int(table.heldColumns.size());
        const std::function<void(sqlite3_stmt*)> read = [&](sqlite3_stmt* statement) {
            rowid = sqlite3_column_int64(statement, rowidIndex);
            (*onReturnedRow)(statement);
        };
        run(sql, arguments, &read);
    } else if (mode == InsertMode::upsert) {
        const std::function<void(sqlite3_stmt*)> read = [&](sqlite3_stmt* statement) { rowid = sqlite3_column_int64(statement, 0); };
        run(sql, arguments, &read);
    } else {
        // A RETURNING clause would cost SQLite a temporary table per statement; the
        // rowid of the row just written (none when `ignore` kept the stored one) is at hand.
        run(sql, arguments, nullptr);
        if (changes() > 0)
            rowid = sqlite3_last_insert_rowid(m_handle);
    }

    reportInsert(table, mode);
    return rowid;
}

void Connection::reportInsert(const TableDef& table, InsertMode mode)
{
    switch (mode) {
    case InsertMode::plain:
    case InsertMode::ignore:
        reportChange({table.name, ChangeKind::insert});
        break;
    case InsertMode::replace:
        // A replace deletes the clashing row first, which the cascades may follow.
        reportChange({table.name, std::nullopt});
        break;
    case InsertMode::upsert:
        reportChange({table.name, ChangeKind::insert});
        reportChange({table.name, ChangeKind::update});
        break;
    }
}

quint64 Connection::requiredColumns(const TableDef& table)
{
    quint64 columns = 0;
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        if (table.columns[i].covered && table.columns[i].required)
            columns |= bit(i);
    return columns;
}

Connection::InsertBatch::InsertBatch(Connection& connection, const TableDef& table, InsertMode mode)
    : m_connection(connection), m_table(table), m_mode(mode)
{
    m_connection.requireWritable();
}

Connection::InsertBatch::~InsertBatch() { sqlite3_finalize(m_statement); }

void Connection::InsertBatch::start(const GivenColumns& given)
{
    if (m_given == given)
        return;
    sqlite3_finalize(m_statement);
    m_statement = nullptr;
    m_bound.fill(std::nullopt);
    m_given = given;
    StatementShape shape;
    shape.table = &m_table;
    shape.part = StatementShape::Part::insert;
    shape.mode = m_mode;
    shape.columns = given.columns;
    shape.rowid = given.rowid;
    const QByteArray sql = m_connection.statementText(shape).toUtf8();
    if (sqlite3_prepare_v2(m_connection.m_handle, sql.constData(), int(sql.size()), &m_statement, nullptr) != SQLITE_OK)
        m_connection.fail();
    // Parameters in declared column order, the rowid last, as insertText writes them;
    // the absent columns with an application default take it, bound once.
    const quint64 written = given.columns | appDefaultColumns(m_table);
    int parameter = 0;
    for (std::size_t i = 0; i < m_table.columns.size(); ++i) {
        if (!(written & bit(i)))
            continue;
        m_parameter[i] = ++parameter;
        if (!(given.columns & bit(i)))
            bindAt(parameter, m_table.columns[i].defaultValue.appValue);
    }
    m_rowidParameter = parameter + 1;
}

void Connection::InsertBatch::bindAt(int parameter, SqlValue value)
{
    std::optional<SqlValue>& bound = m_bound[std::size_t(parameter)];
    if (bound == value)
        return;
    bound = std::move(value);
    if (bindValue(m_statement, parameter, *bound, m_utf8[std::size_t(parameter)]) != SQLITE_OK)
        m_connection.fail();
}

void Connection::InsertBatch::step()
{
    int rc = sqlite3_step(m_statement);
    while (rc == SQLITE_ROW)  // an upsert's returned rowid
        rc = sqlite3_step(m_statement);
    if (rc != SQLITE_DONE) {
        const StoreError error = sqliteError(rc, QString::fromUtf8(sqlite3_errmsg(m_connection.m_handle)));
        sqlite3_reset(m_statement);
        throw error;
    }
    sqlite3_reset(m_statement);
}

Connection::Inserter::Inserter(Connection& connection, const TableDef& table, InsertMode mode)
    : m_connection(connection), m_batch(connection, table, mode), m_required(requiredColumns(table))
{
    // A rollback takes the report back with the rows.
    connection.reportInsert(table, mode);
}

qint64 Connection::Inserter::stepped()
{
    m_batch.step();
    return m_connection.changes() > 0 ? sqlite3_last_insert_rowid(m_connection.m_handle) : 0;
}

qint64 Connection::updateMap(const SelectSpec& filter, const ColumnMap& values, const std::function<void(sqlite3_stmt*)>* onReturnedRow)
{
    requireWritable();
    if (values.isEmpty())
        return 0;
    const TableDef& table = *filter.table;
    const PlacedValues given(table, values);
    StatementShape shape;
    shape.table = &table;
    shape.part = StatementShape::Part::updateSet;
    shape.columns = given.present;
    shape.rowid = given.rowid != nullptr;
    QList<SqlValue> arguments;
    appendValues(arguments, table, given, false);
    QString sql = statementText(shape);
    if (filter.isPlainFilter()) {
        if (filter.condition)
            sql += QStringLiteral(" WHERE ") + filter.condition->sql();
    } else {
        sql += QStringLiteral(" WHERE rowid IN (") + filter.rowidSubquery() + QLatin1Char(')');
    }
    arguments += filter.filterArguments();
    if (onReturnedRow) {
        StatementShape returned;
        returned.table = &table;
        returned.part = StatementShape::Part::returnedColumns;
        sql += statementText(returned);
    }
    run(sql, arguments, onReturnedRow);
    const qint64 changed = changes();
    if (changed > 0)
        reportChange({table.name, ChangeKind::update});
    return changed;
}

qint64 Connection::removeWhere(const SelectSpec& filter)
{
    requireWritable();
    QString sql = QStringLiteral("DELETE FROM ") + quoteIdentifier(filter.table->name);
    if (filter.isPlainFilter()) {
        if (filter.condition)
            sql += QStringLiteral(" WHERE ") + filter.condition->sql();
    } else {
        sql += QStringLiteral(" WHERE rowid IN (") + filter.rowidSubquery() + QLatin1Char(')');
    }
    run(sql, filter.filterArguments(), nullptr);
    const qint64 changed = changes();
    if (changed > 0)
        reportChange({filter.table->name, ChangeKind::delete_});
    return changed;
}

}  // namespace kaliro::store
