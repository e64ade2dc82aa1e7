// Version 3 brought node groups, chains and named sets. Nodes now store a
// HandlerConfig (an outbound handler or a chain), and the domain, application
// and network entries that version 2 marked "proxy" or "direct" become members
// of the built-in sets of those names.

#include "app/base/app_logger.h"
#include "app/store/migrations/message_blob.h"
#include "app/store/migrations/migration_steps.h"
#include "app/store/migrations/sql_statement.h"

#include "zuel/common/geo.pb.h"
#include "zuel/geo_sets.pb.h"
#include "zuel/handler.pb.h"

#include <sqlite3.h>

#include <functional>
#include <optional>

namespace kaliro::store::migrations {
namespace {
const QString kCustomProxySet = QStringLiteral("自定义代理");
const QString kCustomDirectSet = QStringLiteral("自定义直连");
const QString kProxyAppSet = QStringLiteral("代理");
const QString kDirectAppSet = QStringLiteral("直连");

std::optional<std::int64_t> optionalInteger(const SqlStatement& row, int index, const QString& what)
{
    switch (row.columnType(index)) {
    case SQLITE_NULL:
        return std::nullopt;
    case SQLITE_INTEGER:
        return row.integer(index);
    default:
        throw StoreError(QStringLiteral("%1 is not an integer").arg(what));
    }
}

// Only the integer 1 meant "through the proxy"; whatever else an old file holds
// there (0, NULL, text) was treated as direct.
bool markedForProxy(const SqlStatement& row, int index)
{
    return row.columnType(index) == SQLITE_INTEGER && row.integer(index) == 1;
}

void carryOverHandlers(SchemaMigrator& migrator)
{
    try {
        struct OldHandler {
            std::int64_t id;
            QByteArray config;
            std::optional<std::int64_t> subId;
        };
        std::vector<OldHandler> handlers;
        {
            SqlStatement read(migrator.db(), QStringLiteral("SELECT * FROM outbound_handlers"));
            const int id = read.columnIndex(QStringLiteral("id"));
            const int config = read.columnIndex(QStringLiteral("config"));
            const int subId = read.columnIndex(QStringLiteral("sub_id"));
            while (read.step()) {
                const std::int64_t rowId = read.integer(id);
                handlers.push_back(
                    {rowId, read.blob(config),
                     optionalInteger(read, subId, QStringLiteral("sub_id of outbound handler %1").arg(rowId))});
            }
        }
        appLogger().debug(QStringLiteral("Saving %1 outbound handlers before migration").arg(handlers.size()));

        migrator.dropTable(QStringLiteral("outbound_handlers"));
        migrator.createTable(migrator.shape(QStringLiteral("outbound_handlers")));

        // The columns without an SQL default get what the application fills in for
        // a new node; the test results start over.
        SqlStatement insert(migrator.db(),
                            QStringLiteral("INSERT INTO \"outbound_handlers\" (\"id\", \"selected\", \"country_code\", "
                                           "\"sni\", \"server_ip\", \"config\", \"sub_id\") "
                                           "VALUES (?, 0, '', '', '', ?, ?)"));
        for (const OldHandler& old : handlers) {
            zuel::HandlerConfig config;
            *config.mutable_outbound() = parseBlob<zuel::OutboundHandlerConfig>(
                old.config, QStringLiteral("config of outbound handler %1").arg(old.id));
            insert.reset();  // every parameter NULL
            insert.bind(1, old.id);
            insert.bind(2, serializedBlob(config));
            if (old.subId)
                insert.bind(3, *old.subId);
            insert.run();
        }
    } catch (const std::exception& e) {
        appLogger().error(QStringLiteral("Error migrating outboundHandlers"), e);
        throw;
    }
}

// One kind of set entry that version 2 marked for the proxy or for direct.
struct SetEntries {
    QString table;
    QString markColumn;    // go_proxy or proxy
    QString entryColumn;   // the serialized matcher
    QString setColumn;     // the name of the set it now belongs to
    QString proxySet;
    QString directSet;
    QString noun;          // in the log lines
    QString errorText;
    // Parses the old bytes as the entry's message and serializes it again.
    std::function<QByteArray(const QByteArray&, const QString& what)> reserialize;
};

void carryOverEntries(SchemaMigrator& migrator, const SetEntries& entries)
{
    try {
        struct OldEntry {
            std::int64_t id;
            bool proxy;
            QByteArray entry;
        };
        std::vector<OldEntry> rows;
        {
            SqlStatement read(migrator.db(), QStringLiteral("SELECT * FROM ") + entries.table);
            const int id = read.columnIndex(QStringLiteral("id"));
            const int mark = read.columnIndex(entries.markColumn);
            const int entry = read.columnIndex(entries.entryColumn);
            while (read.step())
                rows.push_back({read.integer(id), markedForProxy(read, mark), read.blob(entry)});
        }
        appLogger().debug(QStringLiteral("Saving %1 %2 before migration").arg(rows.size()).arg(entries.noun));

        migrator.dropTable(entries.table);
        migrator.createTable(migrator.shape(entries.table));

        // The id is not carried: the new rows are numbered afresh.
        SqlStatement insert(migrator.db(), QStringLiteral("INSERT INTO \"%1\" (\"%2\", \"%3\") VALUES (?, ?)")
                                               .arg(entries.table, entries.entryColumn, entries.setColumn));
        for (const OldEntry& old : rows) {
            const QString what = QStringLiteral("%1 of %2 row %3").arg(entries.entryColumn, entries.table).arg(old.id);
            insert.bindAll({entries.reserialize(old.entry, what), old.proxy ? entries.proxySet : entries.directSet});
            insert.run();
        }
        appLogger().debug(QStringLiteral("Restored %1 %2").arg(rows.size()).arg(entries.noun));
    } catch (const std::exception& e) {
        appLogger().error(entries.errorText, e);
        throw;
    }
}

template <typename Message>
QByteArray reserialized(const QByteArray& bytes, const QString& what)
{
    return serializedBlob(parseBlob<Message>(bytes, what));
}
}  // namespace

void migrateFrom2To3(SchemaMigrator& migrator)
{
    for (const char* table : {"outbound_handler_groups", "outbound_handler_group_relations", "atomic_domain_sets",
                              "great_domain_sets", "atomic_ip_sets", "great_ip_sets", "app_sets", "custom_route_modes",
                              "handler_selectors"})
        migrator.createTable(migrator.shape(QString::fromLatin1(table)));

    carryOverHandlers(migrator);

    migrator.rebuildTable(migrator.shape(QStringLiteral("subscriptions")));

    carryOverEntries(migrator, {QStringLiteral("geo_domains"), QStringLiteral("go_proxy"), QStringLiteral("geo_domain"),
                                QStringLiteral("domain_set_name"), kCustomProxySet, kCustomDirectSet,
                                QStringLiteral("geo domains"), QStringLiteral("Error migrating geoDomains"),
                                reserialized<zuel::common::geo::Domain>});
    carryOverEntries(migrator, {QStringLiteral("apps"), QStringLiteral("proxy"), QStringLiteral("app_id"),
                                QStringLiteral("app_set_name"), kProxyAppSet, kDirectAppSet, QStringLiteral("apps"),
                                QStringLiteral("Error migrating apps"), reserialized<zuel::AppId>});
    carryOverEntries(migrator, {QStringLiteral("cidrs"), QStringLiteral("proxy"), QStringLiteral("cidr"),
                                QStringLiteral("ip_set_name"), kCustomProxySet, kCustomDirectSet,
                                QStringLiteral("cidrs"), QStringLiteral("Error migrating cidrs"),
                                reserialized<zuel::common::geo::CIDR>});
}

}  // namespace kaliro::store::migrations
