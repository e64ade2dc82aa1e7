/*
 * Writes the rows that a database is expected to hold, in a form that can be repeated on every
 * opening. Small builders turn names and code lists into serialized messages and DefaultRow
 * values; insertStatement derives the SQL from a row's mode and columns, and write binds and runs
 * it. insertDefaultData sends the rows in three batches, with a geo file lookup before the second
 * and the third.
 */
#include "app/store/migrations/default_data.h"

#include "app/base/geo_file_paths.h"
#include "app/store/migrations/message_blob.h"
#include "app/store/migrations/sql_statement.h"

#include "zuel/geo_sets.pb.h"
#include "zuel/selector.pb.h"

#include <QStringList>

#include <functional>
#include <initializer_list>
#include <utility>

namespace kaliro::store {
namespace {

using migrations::quotedIdentifier;
using migrations::SqlParameter;

// ignore: created once, then the user's. replace: rewritten whole on every
// opening. upsert: the given columns rewritten, the others kept.
enum class DefaultRowMode { ignore, replace, upsert };

// One row to write. The order of `columns` fixes both the placeholders and the bound values, so
// the two cannot drift apart.
struct DefaultRow {
    QString table;
    DefaultRowMode mode;
    // A replace row names every column of its table, with the default where the
    // row gives no value; the others name only what they write.
    std::vector<std::pair<QString, SqlParameter>> columns;
};

const SqlParameter kNull;
// SQLite has no boolean type; false is stored as the integer 0.
const SqlParameter kFalse = std::int64_t{0};


// For an upsert row with the columns name and geosite_config the text is, leaving out the quoting,
// INSERT INTO atomic_domain_sets (name, geosite_config) VALUES (?, ?) ON CONFLICT(name) DO UPDATE
// SET geosite_config = excluded.geosite_config. The conflict clause needs a unique or primary key
// constraint on the table's name column.
QString insertStatement(const DefaultRow& row)
{
    QStringList columns;
    QStringList placeholders;
    QStringList updates;
    for (const auto& [column, value] : row.columns) {
        columns << quotedIdentifier(column);
        placeholders << QStringLiteral("?");
        // The name is the conflict key and already equal in both rows, so it is not updated. A
        // replace or upsert row therefore needs at least one other column, or the SET list would
        // be empty and the statement invalid.
        if (column != QLatin1String("name"))
            updates << QStringLiteral("%1 = excluded.%1").arg(quotedIdentifier(column));
    }
    const QString into = QStringLiteral("INTO %1 (%2) VALUES (%3)")
                             .arg(quotedIdentifier(row.table), columns.join(QStringLiteral(", ")),
                                  placeholders.join(QStringLiteral(", ")));
    // OR IGNORE passes over a row whose name is taken, but also one that breaks a NOT NULL or
    // CHECK constraint, without an error.
    if (row.mode == DefaultRowMode::ignore)
        return QStringLiteral("INSERT OR IGNORE ") + into;
    // Replace is an upsert of every column rather than SQLite's REPLACE, which
    // deletes the row first: the row keeps its rowid (and so its place in the
    // lists), and nothing that references it can cascade.
    return QStringLiteral("INSERT ") + into + QStringLiteral(" ON CONFLICT(\"name\") DO UPDATE SET ") +
           updates.join(QStringLiteral(", "));
}

// Runs one statement per row, in list order. No transaction is opened here, so an exception from
// one row does not by itself undo the rows before it.
void write(sqlite3* db, const std::vector<DefaultRow>& rows)
{
    for (const DefaultRow& row : rows) {
        migrations::SqlStatement statement(db, insertStatement(row));
        std::vector<SqlParameter> values;
        for (const auto& [column, value] : row.columns)
            values.push_back(value);
        statement.bindAll(values);
        statement.run();
    }
}

// Takes the lookup as a function, not its result, so that an exception thrown by the lookup is
// caught here and becomes a StoreError naming the file concerned.
QString geoFilePath(const std::function<QString()>& path, const char* which)
{
    try {
        return path();
    } catch (const std::exception& e) {
        throw StoreError(QStringLiteral("could not locate the simplified %1 file: %2")
                             .arg(QLatin1String(which), QString::fromUtf8(e.what())));
    }
}

template <typename Field>
void append(Field* field, std::initializer_list<const char*> values)
{
    for (const char* value : values)
        field->Add(value);
}

QByteArray geosite(const QString& filePath, std::initializer_list<const char*> codes,
                   std::initializer_list<const char*> attributes = {})
{
    zuel::GeositeConfig config;
    append(config.mutable_codes(), codes);
    append(config.mutable_attributes(), attributes);
    // toStdString gives UTF-8, the encoding protobuf expects in string fields, so paths with
    // non-ASCII characters survive.
    config.set_filepath(filePath.toStdString());
    return migrations::serializedBlob(config);
}

QByteArray geoip(const QString& filePath, std::initializer_list<const char*> codes)
{
    zuel::GeoIPConfig config;
    config.set_filepath(filePath.toStdString());
    append(config.mutable_codes(), codes);
    return migrations::serializedBlob(config);
}

QByteArray greatDomainSet(const char* name, const char* oppositeName, std::initializer_list<const char*> inNames,
                          std::initializer_list<const char*> exNames)
{
    zuel::GreatDomainSetConfig set;
    set.set_name(name);
    set.set_oppositename(oppositeName);
    append(set.mutable_innames(), inNames);
    append(set.mutable_exnames(), exNames);
    return migrations::serializedBlob(set);
}

QByteArray greatIpSet(const char* name, std::initializer_list<const char*> inNames,
                      std::initializer_list<const char*> exNames)
{
    zuel::GreatIPSetConfig set;
    set.set_name(name);
    append(set.mutable_innames(), inNames);
    append(set.mutable_exnames(), exNames);
    return migrations::serializedBlob(set);
}

QByteArray proxySelector()
{
    zuel::SelectorConfig selector;
    selector.mutable_filter()->set_all(true);
    selector.set_strategy(zuel::LEAST_PING);
    selector.set_balancestrategy(zuel::MEMORY);
    return migrations::serializedBlob(selector);
}

// The mode decides what happens to an existing row's use_bloom_filter and clash_rule_urls: an
// upsert does not name them and they keep their values, a replace sets them back to 0 and null.
DefaultRow domainSet(const QString& name, DefaultRowMode mode, const SqlParameter& geositeConfig)
{
    if (mode == DefaultRowMode::upsert)
        return {QStringLiteral("atomic_domain_sets"), mode, {{QStringLiteral("name"), name}, {QStringLiteral("geosite_config"), geositeConfig}}};
    return {QStringLiteral("atomic_domain_sets"),
            mode,
            {{QStringLiteral("name"), name},
             {QStringLiteral("geosite_config"), geositeConfig},
             {QStringLiteral("use_bloom_filter"), kFalse},
             {QStringLiteral("clash_rule_urls"), kNull}}};
}

// In replace mode with every column named, so each run puts inverse back to 0 and clash_rule_urls
// back to null, whatever the row held.
DefaultRow ipSet(const QString& name, const SqlParameter& geoIpConfig)
{
    return {QStringLiteral("atomic_ip_sets"),
            DefaultRowMode::replace,
            {{QStringLiteral("name"), name},
             {QStringLiteral("inverse"), kFalse},
             {QStringLiteral("geo_ip_config"), geoIpConfig},
             {QStringLiteral("clash_rule_urls"), kNull}}};
}

// The two names are stored twice, in their own columns and inside the serialized message. Both
// copies come from the same arguments here, which keeps them equal.
DefaultRow greatDomainSetRow(const char* name, const char* oppositeName, std::initializer_list<const char*> inNames,
                             std::initializer_list<const char*> exNames)
{
    return {QStringLiteral("great_domain_sets"),
            DefaultRowMode::replace,
            {{QStringLiteral("name"), QString::fromUtf8(name)},
             {QStringLiteral("opposite_name"), QString::fromUtf8(oppositeName)},
             {QStringLiteral("set"), greatDomainSet(name, oppositeName, inNames, exNames)}}};
}

// As with the domain sets, the name goes into the column and into the message from one argument.
DefaultRow greatIpSetRow(const char* name, std::initializer_list<const char*> inNames,
                         std::initializer_list<const char*> exNames)
{
    return {QStringLiteral("great_ip_sets"),
            DefaultRowMode::replace,
            {{QStringLiteral("name"), QString::fromUtf8(name)},
             {QStringLiteral("great_ip_set_config"), greatIpSet(name, inNames, exNames)}}};
}

DefaultRow appSet(const QString& name)
{
    return {QStringLiteral("app_sets"),
            DefaultRowMode::replace,
            {{QStringLiteral("name"), name}, {QStringLiteral("clash_rule_urls"), kNull}}};
}
}  // namespace

void insertDefaultData(sqlite3* db)
{
    // These names are keys as well as labels: the great sets further down refer to them by
    // repeating the same text as literals. Renaming one here means changing those literals too, or
    // a great set would list a name that no row written here has.
    const QString customDirect = QStringLiteral("自定义直连");
    const QString customProxy = QStringLiteral("自定义代理");
    const QString gfw = QStringLiteral("GFW");
    const QString cn = QStringLiteral("CN");
    const QString cnGames = QStringLiteral("CN游戏");
    const QString privateSet = QStringLiteral("私有");

    // Each geo path is asked for where the rows that name it begin: when it cannot
    // be had, the rows before stay written and the retry repeats them harmlessly.
    write(db, {{QStringLiteral("outbound_handler_groups"), DefaultRowMode::ignore, {{QStringLiteral("name"), QStringLiteral("default")}}},
               {QStringLiteral("atomic_domain_sets"), DefaultRowMode::ignore, {{QStringLiteral("name"), customDirect}}},
               {QStringLiteral("atomic_domain_sets"), DefaultRowMode::ignore, {{QStringLiteral("name"), customProxy}}}});

    const QString geositePath = geoFilePath(simplifiedGeositeFilePath, "geosite");
    // The first row is in ignore mode, so an existing one keeps its stored config, including the
    // file path in it. The next three get the path just looked up on every run.
    write(db, {{QStringLiteral("atomic_domain_sets"),
                DefaultRowMode::ignore,
                {{QStringLiteral("name"), gfw}, {QStringLiteral("geosite_config"), geosite(geositePath, {"gfw"})}}},
               domainSet(cn, DefaultRowMode::replace, geosite(geositePath, {"cn", "apple-cn", "tld-cn"})),
               domainSet(cnGames, DefaultRowMode::replace, geosite(geositePath, {"category-games"}, {"cn"})),
               domainSet(privateSet, DefaultRowMode::upsert, geosite(geositePath, {"private"})),
               ipSet(customDirect, kNull),
               ipSet(customProxy, kNull)});

    // When this lookup throws, nine rows have been handled already: three from the first batch and
    // six from the second.
    const QString geoipPath = geoFilePath(simplifiedGeoipFilePath, "geoip");
    // The handler selector at the end is in ignore mode, unlike the rest of this batch: a change
    // to proxySelector reaches only databases that have no selector of that name yet.
    write(db, {ipSet(gfw, geoip(geoipPath, {"telegram", "google", "facebook", "twitter", "tor"})),
               ipSet(cn, geoip(geoipPath, {"cn"})),
               ipSet(privateSet, geoip(geoipPath, {"private"})),
               greatDomainSetRow("黑名单代理", "黑名单直连", {"GFW", "自定义代理"}, {"自定义直连"}),
               greatDomainSetRow("白名单直连", "白名单代理", {"私有", "CN", "CN游戏", "自定义直连"}, {"自定义代理"}),
               greatDomainSetRow("全局直连", "全局代理", {"私有", "自定义直连"}, {"自定义代理"}),
               // The IP whitelist lists CN before the private networks.
               greatIpSetRow("黑名单代理", {"GFW", "自定义代理"}, {"自定义直连"}),
               greatIpSetRow("白名单直连", {"CN", "私有", "自定义直连"}, {"自定义代理"}),
               greatIpSetRow("全局直连", {"私有", "自定义直连"}, {"自定义代理"}),
               appSet(QStringLiteral("代理")),
               appSet(QStringLiteral("直连")),
               {QStringLiteral("handler_selectors"),
                DefaultRowMode::ignore,
                {{QStringLiteral("name"), QStringLiteral("代理")}, {QStringLiteral("config"), proxySelector()}}}});
}

}  // namespace kaliro::store
