/*
 * Gives the tests a SQLite file of their own and reads it through the C API, apart from the
 * store's own connection code. The constructor opens the file, and a test calls close() and later
 * reopen() around the time another component uses it. Statements go through exec() and rows(),
 * which throw std::runtime_error on failure, and the inspection methods build on rows(). For
 * comparisons there are three degrees of strictness: dump() covers content and exact SQL,
 * tableDefinitions() ignores column order, and tableStructure() also ignores letter case and how a
 * constraint is written.
 */
#include "app/store/migrations/tests/test_database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <stdexcept>

namespace kaliro::store::testing {
namespace {
// Reads the connection's last error, so it has to be called before another statement runs on that
// connection. It throws, so callers finalize their statement first.
[[noreturn]] void fail(sqlite3* db, const QString& sql)
{
    throw std::runtime_error(QStringLiteral("%1 in: %2").arg(QString::fromUtf8(sqlite3_errmsg(db)), sql).toStdString());
}

// Splits the body of a CREATE TABLE at the commas that separate its items,
// leaving those inside parentheses and quotes alone.
QStringList topLevelItems(const QString& body)
{
    // For example, "id" INTEGER, CHECK (a IN (0, 1)), "n" TEXT gives three items: the comma
    // between 0 and 1 is met at depth 2 and stays in its item.
    QStringList items;
    int depth = 0;
    QChar quote;
    QString current;
    for (const QChar c : body) {
        // Inside quotes only the same quote character counts. A doubled quote, as in 'it''s',
        // closes and reopens at once, which leaves the state right.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            items << current.trimmed();
            current.clear();
            // Skips the append below, so the separating comma ends up in neither item.
            continue;
        }
        current += c;
    }
    if (!current.trimmed().isEmpty())
        items << current.trimmed();
    return items;
}
}  // namespace

// Members are initialised in the order of their declaration, so m_directory must be declared
// before m_path. m_db must start as null, because reopen() begins by closing it.
TestDatabase::TestDatabase() : m_path(QDir(m_directory.path()).filePath(QStringLiteral("zuel_database.sqlite")))
{
    reopen();
}

void TestDatabase::reopen()
{
    close();
    if (sqlite3_open_v2(m_path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK)
        throw std::runtime_error("cannot open the test database");
    sqlite3_extended_result_codes(m_db, 1);
}

TestDatabase::~TestDatabase() { close(); }

// May be called repeatedly: sqlite3_close accepts a null pointer, and the pointer is cleared
// afterwards. SQLite refuses to close a connection with open statements, which is why exec() and
// rows() finalize theirs before they return or throw.
void TestDatabase::close()
{
    sqlite3_close(m_db);
    m_db = nullptr;
}

void TestDatabase::exec(const QString& sql)
{
    // Accepts several statements separated by semicolons and discards any rows they return.
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(m_db, sql);
}

// Runs a single statement, with values bound by position: values.at(0) goes to parameter 1. The
// type of each QVariant decides the storage class in the file.
void TestDatabase::exec(const QString& sql, const QVariantList& values)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
        fail(m_db, sql);
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values.at(i);
        const int index = i + 1;
        switch (v.typeId()) {
        // An invalid QVariant stands for NULL, and rows() returns NULL in the same form.
        case QMetaType::UnknownType:
            sqlite3_bind_null(statement, index);
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = v.toByteArray();
            // The local array is gone before the statement is stepped, so SQLite must take its own
            // copy. The same holds for the temporary UTF-8 text below.
            sqlite3_bind_blob(statement, index, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QString:
            sqlite3_bind_text(statement, index, v.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
            break;
        case QMetaType::Double:
            sqlite3_bind_double(statement, index, v.toDouble());
            break;
        // Integers and booleans arrive here; true is stored as 1.
        default:
            sqlite3_bind_int64(statement, index, v.toLongLong());
        }
    }
    const int rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    // A statement that returns a row also counts as a failure here, so queries belong in rows().
    if (rc != SQLITE_DONE)
        fail(m_db, sql);
}

std::vector<QVariantList> TestDatabase::rows(const QString& sql)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
        fail(m_db, sql);
    std::vector<QVariantList> result;
    int rc;
    // The loop ends on SQLITE_DONE or on an error. The check after it tells them apart, so rows
    // read before an error are never returned as a full result.
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        QVariantList row;
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            switch (sqlite3_column_type(statement, i)) {
            case SQLITE_INTEGER:
                // Integers always come back as qint64, and expected values in the tests are
                // written to match.
                row << QVariant::fromValue<qint64>(sqlite3_column_int64(statement, i));
                break;
            case SQLITE_FLOAT:
                row << sqlite3_column_double(statement, i);
                break;
            case SQLITE_TEXT:
                row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, i)),
                                         sqlite3_column_bytes(statement, i));
                break;
            case SQLITE_BLOB:
                row << QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, i)),
                                  sqlite3_column_bytes(statement, i));
                break;
            default:
                row << QVariant();
            }
        }
        result.push_back(row);
    }
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE)
        fail(m_db, sql);
    return result;
}

// No row and a NULL in the first column both give an invalid QVariant.
QVariant TestDatabase::value(const QString& sql)
{
    const auto result = rows(sql);
    return result.empty() || result.front().isEmpty() ? QVariant() : result.front().front();
}

int TestDatabase::userVersion() { return value(QStringLiteral("PRAGMA user_version")).toInt(); }

QStringList TestDatabase::columnNames(const QString& table)
{
    QStringList names;
    for (const QVariantList& row : rows(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table)))
        names << row.front().toString();
    return names;
}

// sqlite_sequence is left out because SQLite creates it by itself for AUTOINCREMENT tables.
QMap<QString, QStringList> TestDatabase::tableDefinitions()
{
    QMap<QString, QStringList> tables;
    for (const QVariantList& row :
         rows(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name != 'sqlite_sequence'"))) {
        const QString sql = row.at(1).toString();
        // The body runs from the first opening parenthesis to the last closing one. The table name
        // before it and options after it, such as WITHOUT ROWID, are not part of the result.
        const qsizetype open = sql.indexOf(QLatin1Char('('));
        const qsizetype close = sql.lastIndexOf(QLatin1Char(')'));
        QStringList items = topLevelItems(sql.mid(open + 1, close - open - 1));
        std::sort(items.begin(), items.end());
        tables.insert(row.at(0).toString(), items);
    }
    return tables;
}

QMap<QString, QStringList> TestDatabase::tableStructure()
{
    QMap<QString, QStringList> tables;
    const QMap<QString, QStringList> definitions = tableDefinitions();
    for (auto it = definitions.begin(); it != definitions.end(); ++it) {
        QStringList items;
        for (const QString& item : it.value()) {
            // Keeps the items that start with a double quote, which are the columns. Table-level
            // constraints are dropped here; a UNIQUE or PRIMARY KEY one comes back through its
            // index below.
            if (item.startsWith(QLatin1Char('"')))
                items << item.toLower();
        }
        for (const QVariantList& index :
             rows(QStringLiteral("SELECT name, \"unique\", origin FROM pragma_index_list('%1')").arg(it.key()))) {
            QStringList columns;
            for (const QVariantList& column :
                 rows(QStringLiteral("SELECT name FROM pragma_index_info('%1') ORDER BY seqno").arg(index.at(0).toString())))
                columns << column.front().toString();
            // A UNIQUE constraint on name gives "index u unique=1 (name)", whether it was written
            // on the column or on the table. Index names are left out, and the columns keep their
            // order within the index.
            items << QStringLiteral("index %1 unique=%2 (%3)")
                         .arg(index.at(2).toString(), index.at(1).toString(), columns.join(QStringLiteral(", ")));
        }
        std::sort(items.begin(), items.end());
        tables.insert(it.key(), items);
    }
    return tables;
}

// Lists indexes and triggers as type and name. Automatic indexes have no SQL text and are skipped.
QStringList TestDatabase::dependentObjects(const QString& table)
{
    QStringList names;
    for (const QVariantList& row :
         rows(QStringLiteral("SELECT type || ' ' || name FROM sqlite_master WHERE tbl_name = '%1' AND type != 'table' "
                             "AND sql IS NOT NULL ORDER BY name")
                  .arg(table)))
        names << row.front().toString();
    return names;
}

QString TestDatabase::dump()
{
    QStringList lines;
    lines << QStringLiteral("user_version %1").arg(userVersion());
    for (const QVariantList& object : rows(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY name"))) {
        lines << QStringLiteral("%1 %2: %3").arg(object.at(0).toString(), object.at(1).toString(), object.at(2).toString());
        if (object.at(0).toString() != QLatin1String("table"))
            continue;
        for (const QVariantList& row : rows(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(object.at(1).toString()))) {
            QStringList values;
            for (const QVariant& v : row)
                values << (v.isValid() ? QString::fromLatin1(v.toByteArray().toHex()) : QStringLiteral("NULL"));
            lines << QStringLiteral("  ") + values.join(QLatin1Char('|'));
        }
    }
    return lines.join(QLatin1Char('\n'));
}

// Reads the main database file only, not a journal or WAL file beside it. If it cannot be opened
// the result is empty, so a test that looks for missing text should also look for something that
// must be there.
QByteArray TestDatabase::fileBytes() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

}  // namespace kaliro::store::testing
