// The tables at schema versions 2 to 5, frozen. Each version is written as the
// next one with the tables it did not have yet left out and the shapes that
// differed then given in full; a column that lived on keeps its later definition.

#include "app/store/migrations/schema_shape.h"

namespace kaliro::store::migrations {
namespace {
// The 5 to 6 step adds these columns, so version 5 is version 6 without them. They are
// namespace-scope objects, so schema5() must not be called from another file's static initializer,
// where they may not be constructed yet.
const QStringList kPlaceOnTop{QStringLiteral("place_on_top")};
const QStringList kClashRuleUrls{QStringLiteral("clash_rule_urls")};

// Version 6 added columns but no tables, so every table name is kept and only the five widened
// tables are replaced. The pairs removed here must match the ones migrateFrom5To6 adds: a pair
// missing here would make the version 5 shape claim a column that such a database does not have.
SchemaSnapshot buildSchema5()
{
    const SchemaSnapshot& later = schema6();
    QStringList names;
    for (const TableShape& table : later.tables())
        names << table.name;
    return earlierSnapshot(later, 5, names,
                           {withoutColumns(later.table(QStringLiteral("subscriptions")), kPlaceOnTop),
                            withoutColumns(later.table(QStringLiteral("outbound_handler_groups")), kPlaceOnTop),
                            withoutColumns(later.table(QStringLiteral("atomic_domain_sets")), kClashRuleUrls),
                            withoutColumns(later.table(QStringLiteral("atomic_ip_sets")), kClashRuleUrls),
                            withoutColumns(later.table(QStringLiteral("app_sets")), kClashRuleUrls)});
}

// Undoes migrateFrom4To5 on paper: no dns_servers table, no opposite_name, and the routing modes
// with their old DNS column in place of dns_rules. The 21 tables of version 5 become 20.
SchemaSnapshot buildSchema4()
{
    const SchemaSnapshot& later = schema5();
    QStringList names;
    for (const TableShape& table : later.tables()) {
        if (table.name != QLatin1String("dns_servers"))
            names << table.name;
    }
    TableShape modes = withoutColumns(later.table(QStringLiteral("custom_route_modes")), {QStringLiteral("dns_rules")});
    // This held a JSON array of domain set names as text. It goes to the end of the column list,
    // which does no harm to the 4 to 5 step because that step looks the column up by name.
    modes.columns.push_back(textColumn(QStringLiteral("domain_sets_proxy_dns")));
    return earlierSnapshot(
        later, 4, names,
        {withoutColumns(later.table(QStringLiteral("great_domain_sets")), {QStringLiteral("opposite_name")}), modes});
}

// The three selector relation tables are the whole difference from version 4, so 17 tables remain
// and the list of replaced shapes is empty.
SchemaSnapshot buildSchema3()
{
    const SchemaSnapshot& later = schema4();
    const QStringList selectorRelations{QStringLiteral("selector_handler_relations"),
                                        QStringLiteral("selector_handler_group_relations"),
                                        QStringLiteral("selector_subscription_relations")};
    QStringList names;
    for (const TableShape& table : later.tables()) {
        if (!selectorRelations.contains(table.name))
            names << table.name;
    }
    return earlierSnapshot(later, 3, names, {});
}

// Nine of version 3's 17 tables did not exist yet, so the eight that did are listed by name
// instead of being filtered. Columns taken from `later` keep their later definition; the others
// are spelled out here.
SchemaSnapshot buildSchema2()
{
    const SchemaSnapshot& later = schema3();
    const TableShape& subscriptions = later.table(QStringLiteral("subscriptions"));
    const TableShape& handlers = later.table(QStringLiteral("outbound_handlers"));
    const TableShape& apps = later.table(QStringLiteral("apps"));

    // The copy already lacks place_on_top, which buildSchema5 removed further up the chain. Only
    // `enabled` has to be put back; it is absent again from version 3.
    TableShape oldSubscriptions = subscriptions;
    oldSubscriptions.columns.push_back(booleanColumn(QStringLiteral("enabled"), QStringLiteral("1")));

    // Before nodes could be chains: `config` held an OutboundHandlerConfig.
    const TableShape oldHandlers{
        QStringLiteral("outbound_handlers"),
        {handlers.column(QStringLiteral("id")), handlers.column(QStringLiteral("selected")),
         booleanColumn(QStringLiteral("enabled")), handlers.column(QStringLiteral("country_code")),
         handlers.column(QStringLiteral("sni")), handlers.column(QStringLiteral("speed")),
         handlers.column(QStringLiteral("ping")), realColumn(QStringLiteral("speed1"), false, QStringLiteral("0.0")),
         realColumn(QStringLiteral("dspeed"), false, QStringLiteral("0.0")), handlers.column(QStringLiteral("ok")),
         integerColumn(QStringLiteral("tcp_o_k"), false, QStringLiteral("0")), integerColumn(QStringLiteral("db_cdn"), true),
         handlers.column(QStringLiteral("server_ip")), handlers.column(QStringLiteral("config")),
         handlers.column(QStringLiteral("sub_id"))},
        {}};

    // Before sets: an entry was only marked for the proxy or for direct.
    const TableShape oldGeoDomains{
        QStringLiteral("geo_domains"),
        {idColumn(), booleanColumn(QStringLiteral("go_proxy")), blobColumn(QStringLiteral("geo_domain"))},
        {QStringLiteral("UNIQUE(geo_domain)")}};
    // With one mark per row, an application could be listed only once, hence UNIQUE on app_id
    // alone. Version 3 widens it to (app_id, app_set_name), so that one application can belong to
    // several sets.
    const TableShape oldApps{QStringLiteral("apps"),
                             {idColumn(), booleanColumn(QStringLiteral("proxy")), apps.column(QStringLiteral("app_id")),
                              apps.column(QStringLiteral("icon"))},
                             {QStringLiteral("UNIQUE(app_id)")}};
    const TableShape oldCidrs{QStringLiteral("cidrs"),
                              {idColumn(), booleanColumn(QStringLiteral("proxy")), blobColumn(QStringLiteral("cidr"))},
                              {QStringLiteral("UNIQUE(cidr)")}};

    // The five replaced shapes all belong to tables in the list of names; dns_records, ssh_servers
    // and common_ssh_keys are as in version 3.
    return earlierSnapshot(later, 2,
                           {QStringLiteral("subscriptions"), QStringLiteral("outbound_handlers"),
                            QStringLiteral("dns_records"), QStringLiteral("geo_domains"), QStringLiteral("apps"),
                            QStringLiteral("cidrs"), QStringLiteral("ssh_servers"), QStringLiteral("common_ssh_keys")},
                           {oldSubscriptions, oldHandlers, oldGeoDomains, oldApps, oldCidrs});
}
}  // namespace

// Built at the first call and kept until the program ends, so callers may hold the reference.
const SchemaSnapshot& schema5()
{
    static const SchemaSnapshot snapshot = buildSchema5();
    return snapshot;
}

const SchemaSnapshot& schema4()
{
    static const SchemaSnapshot snapshot = buildSchema4();
    return snapshot;
}

const SchemaSnapshot& schema3()
{
    static const SchemaSnapshot snapshot = buildSchema3();
    return snapshot;
}

// The first call builds the whole chain: version 2 asks for 3, which asks for 4, then 5 and 6. An
// edit to a newer shape therefore reaches each older one that does not replace it.
const SchemaSnapshot& schema2()
{
    static const SchemaSnapshot snapshot = buildSchema2();
    return snapshot;
}

}  // namespace kaliro::store::migrations
