/*
 * Moves an existing database up one schema version at a time, for every step up to version 6
 * except 2 to 3. Each step takes its table and column definitions from the snapshot bound to the
 * SchemaMigrator, so none are repeated here. Only the 4 to 5 step computes new values from stored
 * rows: it collects them in memory, ends the read statement and then writes the results back. No
 * transaction is begun in this code, and errors pass through to the caller uncaught.
 */
#include "app/store/migrations/migration_steps.h"

#include "app/store/migrations/message_blob.h"
#include "app/store/migrations/sql_statement.h"

#include "zuel/dns.pb.h"
#include "zuel/geo_sets.pb.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace kaliro::store::migrations {
namespace {
// The names under which the core configuration provides these servers.
const char* const kFakeDnsServer = "Fake DNS Server";
const char* const kDefaultProxyDnsServer = "Default Proxy DNS Server";
const char* const kDefaultDirectDnsServer = "Default Direct DNS Server";

// The text of one element of a stored JSON list: a string as it is, any other
// value in its compact JSON form.
QString elementText(const QJsonValue& value)
{
    // Returned without JSON quotes, because the text is used as a domain set name.
    if (value.isString())
        return value.toString();
    // QJsonDocument takes only an array or object at the top, so the value is wrapped and the
    // brackets cut off again: 5 becomes [5], three bytes, and mid(1, 1) gives 5.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

// Keeps the order and any duplicates: ["a", 5] gives a and 5, and [] gives an empty list.
QStringList domainSetNames(const QString& json, std::int64_t modeId)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    // A JSON object parses without error, so the array check is needed as well. Empty text is a
    // parse error and throws too.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        throw StoreError(QStringLiteral("domain_sets_proxy_dns of custom routing mode %1 is not a JSON array").arg(modeId));
    QStringList names;
    for (const QJsonValue& element : document.array())
        names << elementText(element);
    return names;
}

// The DNS rules that stand for a mode's old list of domain sets resolved through the proxy.
zuel::DnsRules proxyDnsRules(const QStringList& domainSets)
{
    // For the single set "x" this gives three rules in this order: the fake server with tag x and
    // types A and AAAA, the proxy server with tag x and no types, and the direct server with
    // neither.
    zuel::DnsRules rules;
    zuel::DnsRuleConfig* fake = rules.add_rules();
    fake->set_dnsservername(kFakeDnsServer);
    for (const QString& name : domainSets)
        fake->add_domaintags(name.toStdString());
    fake->add_includedtypes(zuel::DnsType_A);
    fake->add_includedtypes(zuel::DnsType_AAAA);
    fake->set_rulename("代理域名(proxy domains) A/AAAA");

    zuel::DnsRuleConfig* proxy = rules.add_rules();
    proxy->set_dnsservername(kDefaultProxyDnsServer);
    for (const QString& name : domainSets)
        proxy->add_domaintags(name.toStdString());
    proxy->set_rulename("代理域名(proxy domains)");

    // Carries no domain tags, so it is the one rule that does not depend on the old list.
    zuel::DnsRuleConfig* direct = rules.add_rules();
    direct->set_dnsservername(kDefaultDirectDnsServer);
    direct->set_rulename("直连域名(direct domains)");
    return rules;
}

// Copies the opposite name out of each set's message into the column of the same meaning, which
// must already have been added.
void fillOppositeNames(SchemaMigrator& migrator)
{
    // The rows are collected first so that the table is not updated while a SELECT is still
    // walking it; the inner block ends that statement.
    std::vector<std::pair<QString, QString>> oppositeNames;
    {
        SqlStatement read(migrator.db(), QStringLiteral("SELECT \"name\", \"set\" FROM \"great_domain_sets\""));
        while (read.step()) {
            const QString name = read.text(0);
            const auto set = parseBlob<zuel::GreatDomainSetConfig>(
                read.blob(1), QStringLiteral("set of great domain set \"%1\"").arg(name));
            // A message without it gives the empty text, not NULL.
            oppositeNames.emplace_back(name, QString::fromStdString(set.oppositename()));
        }
    }
    SqlStatement update(migrator.db(),
                        QStringLiteral("UPDATE \"great_domain_sets\" SET \"opposite_name\" = ? WHERE \"name\" = ?"));
    for (const auto& [name, oppositeName] : oppositeNames) {
        // The values follow the order of the placeholders, new value first. `name` is the primary
        // key, so each run changes one row.
        update.bindAll({oppositeName, name});
        update.run();
    }
}

// Replaces the old JSON list of each routing mode by serialized DnsRules. The old text must be in
// memory before its column is dropped, as nothing else holds it.
void moveProxyDnsIntoRules(SchemaMigrator& migrator)
{
    const TableShape& modes = migrator.shape(QStringLiteral("custom_route_modes"));
    std::vector<std::pair<std::int64_t, QString>> kept;
    {
        SqlStatement read(migrator.db(), QStringLiteral("SELECT * FROM custom_route_modes"));
        // SELECT * leaves the column order to the file, so positions are looked up by name.
        const int id = read.columnIndex(QStringLiteral("id"));
        const int proxyDns = read.columnIndex(QStringLiteral("domain_sets_proxy_dns"));
        while (read.step())
            kept.emplace_back(read.integer(id), read.text(proxyDns));
    }
    migrator.dropColumn(modes, QStringLiteral("domain_sets_proxy_dns"));
    migrator.addColumn(modes, QStringLiteral("dns_rules"));

    SqlStatement update(migrator.db(), QStringLiteral("UPDATE \"custom_route_modes\" SET \"dns_rules\" = ? WHERE \"id\" = ?"));
    for (const auto& [id, json] : kept) {
        const QStringList domainSets = domainSetNames(json, id);
        // Such a mode keeps the column default, the empty DnsRules. Going on would give it three
        // rules, with the fake and proxy ones bound to no domain set.
        if (domainSets.isEmpty())
            continue;
        update.bindAll({serializedBlob(proxyDnsRules(domainSets)), id});
        update.run();
    }
}
}  // namespace

// The shapes are those of version 2, so an added column is found in its shape, while a dropped one
// is named only by its string.
void migrateFrom1To2(SchemaMigrator& migrator)
{
    migrator.addColumn(migrator.shape(QStringLiteral("apps")), QStringLiteral("icon"));
    migrator.createTable(migrator.shape(QStringLiteral("common_ssh_keys")));
    // Credentials moved to secure storage; what the file held of them is dropped.
    const TableShape& servers = migrator.shape(QStringLiteral("ssh_servers"));
    for (const char* column : {"port", "user", "password", "passphrase", "pub_key"})
        migrator.dropColumn(servers, QString::fromLatin1(column));
}

// The new tables start empty. The tables they refer to have existed since version 3 or earlier.
void migrateFrom3To4(SchemaMigrator& migrator)
{
    for (const char* table :
         {"selector_handler_group_relations", "selector_handler_relations", "selector_subscription_relations"})
        migrator.createTable(migrator.shape(QString::fromLatin1(table)));
}

// The order matters: fillOppositeNames writes to the column added just before it.
void migrateFrom4To5(SchemaMigrator& migrator)
{
    migrator.addColumn(migrator.shape(QStringLiteral("great_domain_sets")), QStringLiteral("opposite_name"));
    fillOppositeNames(migrator);
    moveProxyDnsIntoRules(migrator);
    migrator.createTable(migrator.shape(QStringLiteral("dns_servers")));
}

// Existing rows need no filling: place_on_top has the default 0, and clash_rule_urls may stay
// NULL.
void migrateFrom5To6(SchemaMigrator& migrator)
{
    const std::pair<const char*, const char*> added[] = {{"outbound_handler_groups", "place_on_top"},
                                                         {"subscriptions", "place_on_top"},
                                                         {"atomic_domain_sets", "clash_rule_urls"},
                                                         {"app_sets", "clash_rule_urls"},
                                                         {"atomic_ip_sets", "clash_rule_urls"}};
    for (const auto& [table, column] : added)
        migrator.addColumn(migrator.shape(QString::fromLatin1(table)), QString::fromLatin1(column));
}

}  // namespace kaliro::store::migrations
