#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <vector>

struct sqlite3;

namespace kaliro::store::testing {

// A real database file in a temporary directory, reached through the C API the
// way the store's worker reaches it. Every failure ends the test.
class TestDatabase {
public:
    TestDatabase();
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    sqlite3* handle() const { return m_db; }
    QString path() const { return m_path; }
    QString directory() const { return m_directory.path(); }

    void exec(const QString& sql);
    // One statement with its parameters bound: QByteArray as a blob, QString as
    // text, numbers as they are, an invalid QVariant as NULL.
    void exec(const QString& sql, const QVariantList& values);
    // Each row as its values: NULL an invalid QVariant, integers qint64, reals
    // double, text QString, blobs QByteArray.
    std::vector<QVariantList> rows(const QString& sql);
    QVariant value(const QString& sql);
    int userVersion();
    QStringList columnNames(const QString& table);

    // Every table (sqlite_sequence aside) with its column definitions and table
    // constraints, each sorted: columns appended by ALTER TABLE compare equal to
    // the same columns written in the CREATE statement.
    QMap<QString, QStringList> tableDefinitions();
    // The same, free of how the statements were spelled: the column definitions in
    // lower case, the table constraints as the keys SQLite made of them.
    QMap<QString, QStringList> tableStructure();
    // The names of the indexes, triggers and views on a table that carry SQL.
    QStringList dependentObjects(const QString& table);
    // Schema and every row of every table, for "nothing changed" comparisons.
    QString dump();

    void close();
    // Opens the same file again after close().
    void reopen();
    QByteArray fileBytes() const;

private:
    QTemporaryDir m_directory;
    QString m_path;
    sqlite3* m_db = nullptr;
};

// Runs `body` the way the lifecycle runs the steps: foreign keys off, inside one
// transaction, rolled back when it throws (the error is passed on).
template <typename Body>
void inUpgradeTransaction(TestDatabase& db, Body body)
{
    db.exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    db.exec(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        body();
    } catch (...) {
        db.exec(QStringLiteral("ROLLBACK"));
        throw;
    }
    db.exec(QStringLiteral("COMMIT"));
}

}  // namespace kaliro::store::testing
