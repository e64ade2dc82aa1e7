/*
 * Describes the schema as macros that produce nothing until a user passes in a macro of its own.
 * KALIRO_TABLES hands each table's facts to T, among them the name of that table's column list,
 * which T can in turn apply to a C macro. Foreign keys stand apart in KALIRO_REFERENCES, tied to
 * the tables by the table name and the column's field name. The key and unique strings use SQL
 * names instead, so renaming a column can mean edits in several lists. The order of rows carries
 * meaning too: tables are created, and cascade rules derived, in the order written.
 */
#pragma once

// The one description of the store's 21 tables. Everything else (DDL, row and
// companion types, column maps, text forms, readers, integrity checks, column
// handles for queries) is expanded from these lists, so they cannot drift apart.
// The layout is shared with the core, which opens the same file.
//
// A column: C(field, kind, "sql_name", default, "constraint", held)
//   kind        how the value is bound/read (column_kinds.h); Nullable<...> for NULL
//   default     noDefault(), sqlDefault("literal") or appDefault(value) (written by
//               the application when an insert leaves the column out)
//   constraint  the column's constraint text; booleans get their CHECK (0, 1) added;
//               foreign keys come from KALIRO_REFERENCES below
//   held        yes: the row type has a member for it; no: written through
//               companions only
//
// A table: T(Name, Row, Companion, "sql_name", COLUMNS, "key columns", "unique columns")
//   key         "id" (AUTOINCREMENT) or the PRIMARY KEY columns, comma-separated
//   unique      one UNIQUE table constraint, comma-separated, or ""
//   Companion   void for the table the application never writes

#include "app/store/column_kinds.h"
#include "app/store/message_types.h"

// clang-format off
#define KALIRO_COLUMNS_subscriptions(C) \
    C(id,                IntegerKind,           "id",                  noDefault(),      "PRIMARY KEY AUTOINCREMENT", yes) \
    C(name,              TextKind,              "name",                noDefault(),      "", yes) \
    C(link,              LinkKind,              "link",                noDefault(),      "UNIQUE", yes) \
    C(remainingData,     Nullable<RealKind>,    "remaining_data",      noDefault(),      "", yes) \
    C(endTime,           Nullable<IntegerKind>, "end_time",            noDefault(),      "", yes) \
    C(website,           TextKind,              "website",             sqlDefault("''"), "", yes) \
    C(description,       TextKind,              "description",         sqlDefault("''"), "", yes) \
    C(lastUpdate,        IntegerKind,           "last_update",         noDefault(),      "", yes) \
    C(lastSuccessUpdate, IntegerKind,           "last_success_update", noDefault(),      "", yes) \
    C(placeOnTop,        BoolKind,              "place_on_top",        sqlDefault("0"),  "", yes)

// Five columns (`sni`, `support6` and the three test times) are not held, so code that needs them
// cannot take them from a row. `selected`, `country_code`, `sni` and `server_ip` get their
// defaults from the application, so an insert written as plain SQL has to give them itself. A NULL
// `sub_id` refers to no subscription, and such a node survives the deletion of any subscription; a
// node with `sub_id` 7 goes when subscription 7 does.
#define KALIRO_COLUMNS_outbound_handlers(C) \
    C(id,               IntegerKind,               "id",                 noDefault(),              "PRIMARY KEY AUTOINCREMENT", yes) \
    C(selected,         BoolKind,                  "selected",           appDefault(false),        "", yes) \
    C(countryCode,      TextKind,                  "country_code",       appDefault(QString()),    "", yes) \
    C(sni,              TextKind,                  "sni",                appDefault(QString()),    "", no) \
    C(speed,            RealKind,                  "speed",              sqlDefault("0.0"),        "", yes) \
    C(speedTestTime,    IntegerKind,               "speed_test_time",    sqlDefault("0"),          "", no) \
    C(ping,             IntegerKind,               "ping",               sqlDefault("0"),          "", yes) \
    C(pingTestTime,     IntegerKind,               "ping_test_time",     sqlDefault("0"),          "", no) \
    C(ok,               IntegerKind,               "ok",                 sqlDefault("0"),          "", yes) \
    C(serverIp,         TextKind,                  "server_ip",          appDefault(QString()),    "", yes) \
    C(config,           SharedMessageKind<HandlerConfig>, "config",      noDefault(),              "", yes) \
    C(support6,         IntegerKind,               "support6",           sqlDefault("0"),          "", no) \
    C(support6TestTime, IntegerKind,               "support6_test_time", sqlDefault("0"),          "", no) \
    C(subId,            Nullable<IntegerKind>,     "sub_id",             noDefault(),              "", yes)

// The name is the key, and both references to it take noAction on update. With foreign keys
// enforced, SQLite therefore refuses to rename a group while a relation row still names it;
// deleting the group removes those relation rows instead.
#define KALIRO_COLUMNS_outbound_handler_groups(C) \
    C(name,       TextKind, "name",         noDefault(),     "", yes) \
    C(placeOnTop, BoolKind, "place_on_top", sqlDefault("0"), "", yes)

// The two columns together are the primary key, so a handler can belong to several groups but only
// once to each. Deleting the group or the handler removes the link and leaves the other side in
// place. The key's index leads with `group_name`, which suits lookups by group rather than by
// handler alone.
#define KALIRO_COLUMNS_outbound_handler_group_relations(C) \
    C(groupName, TextKind,    "group_name", noDefault(), "", yes) \
    C(handlerId, IntegerKind, "handler_id", noDefault(), "", yes)

// With void as its companion this table has no type to write through, so a column added here
// becomes readable in the application but not writable.
#define KALIRO_COLUMNS_dns_records(C) \
    C(id,        IntegerKind,                   "id",         noDefault(), "PRIMARY KEY AUTOINCREMENT", yes) \
    C(dnsRecord, MessageKind<DnsRecordMessage>, "dns_record", noDefault(), "", yes)

// `geosite_config` and `clash_rule_urls` can be NULL independently of each other, so readers must
// handle either one missing, or both. The set's single domains are rows of `geo_domains` that
// refer to it by name; both cascades apply there, so a rename carries them along and a deletion
// removes them.
#define KALIRO_COLUMNS_atomic_domain_sets(C) \
    C(name,           TextKind,                          "name",             noDefault(),     "", yes) \
    C(geositeConfig,  Nullable<MessageKind<GeositeConfig>>, "geosite_config", noDefault(),     "", yes) \
    C(useBloomFilter, BoolKind,                          "use_bloom_filter", sqlDefault("0"), "", yes) \
    C(clashRuleUrls,  Nullable<StringListKind>,          "clash_rule_urls",  noDefault(),     "", yes)

// The unique constraint covers the domain and the set together: one domain may stand in two sets,
// but not twice in one. SQLite compares the stored form of the message, so two encodings that
// differ in their bytes count as different domains even if they mean the same. A duplicate insert
// fails with extended code 2067.
#define KALIRO_COLUMNS_geo_domains(C) \
    C(id,            IntegerKind,                   "id",              noDefault(), "PRIMARY KEY AUTOINCREMENT", yes) \
    C(geoDomain,     MessageKind<GeoDomainMessage>, "geo_domain",      noDefault(), "", yes) \
    C(domainSetName, TextKind,                      "domain_set_name", noDefault(), "", yes)

// `opposite_name` has no entry in KALIRO_REFERENCES, so SQLite neither checks it nor alters it
// when another row is renamed or deleted. `set` is an SQL keyword: statements have to quote this
// column's name.
#define KALIRO_COLUMNS_great_domain_sets(C) \
    C(name,         TextKind,                          "name",          noDefault(), "", yes) \
    C(oppositeName, Nullable<TextKind>,                "opposite_name", noDefault(), "", yes) \
    C(set,          MessageKind<GreatDomainSetConfig>, "set",           noDefault(), "", yes)

// Renaming a set from "a" to "b" also rewrites `ip_set_name` in its `cidrs` rows within the same
// statement. That is why an update here implies an update of `cidrs` in the cascade rules, though
// no statement names that table.
#define KALIRO_COLUMNS_atomic_ip_sets(C) \
    C(name,          TextKind,                           "name",            noDefault(),     "", yes) \
    C(inverse,       BoolKind,                           "inverse",         sqlDefault("0"), "", yes) \
    C(geoIpConfig,   Nullable<MessageKind<GeoIpConfig>>, "geo_ip_config",   noDefault(),     "", yes) \
    C(clashRuleUrls, Nullable<StringListKind>,           "clash_rule_urls", noDefault(),     "", yes)

// Neither column has a default or accepts NULL, so an insert has to supply both. No foreign key
// leads to or from this table, and a change here implies no change elsewhere.
#define KALIRO_COLUMNS_great_ip_sets(C) \
    C(name,             TextKind,                      "name",                noDefault(), "", yes) \
    C(greatIpSetConfig, MessageKind<GreatIpSetConfig>, "great_ip_set_config", noDefault(), "", yes)

// Only `clash_rule_urls` may be left NULL. The apps of a set are rows of `apps` that hold its
// name, and they follow a rename or a deletion through the cascades.
#define KALIRO_COLUMNS_app_sets(C) \
    C(name,          TextKind,                 "name",            noDefault(), "", yes) \
    C(clashRuleUrls, Nullable<StringListKind>, "clash_rule_urls", noDefault(), "", yes)

// `icon` is not part of the unique constraint, so adding the same app to the same set with another
// icon is still a duplicate. The icon may be NULL, and readers have to allow for that.
#define KALIRO_COLUMNS_apps(C) \
    C(id,         IntegerKind,               "id",           noDefault(), "PRIMARY KEY AUTOINCREMENT", yes) \
    C(appSetName, TextKind,                  "app_set_name", noDefault(), "", yes) \
    C(appId,      MessageKind<AppIdMessage>, "app_id",       noDefault(), "", yes) \
    C(icon,       Nullable<BytesKind>,       "icon",         noDefault(), "", yes)

// The same range may appear in several sets but only once in each, judged by the stored bytes of
// the message. `ip_set_name` is spelled this way in the table's unique columns, while
// KALIRO_REFERENCES calls it `ipSetName`; a rename has to keep the two in step.
#define KALIRO_COLUMNS_cidrs(C) \
    C(id,       IntegerKind,              "id",          noDefault(), "PRIMARY KEY AUTOINCREMENT", yes) \
    C(ipSetName, TextKind,                "ip_set_name", noDefault(), "", yes) \
    C(cidr,     MessageKind<CidrMessage>, "cidr",        noDefault(), "", yes)

// Only `id` is unique here: two servers may share a name, an address or a storage key, so code
// that must find one particular server needs its id. `country` alone may be NULL, and an insert
// has to give `auth_method` because it has no default.
#define KALIRO_COLUMNS_ssh_servers(C) \
    C(id,         IntegerKind,        "id",          noDefault(), "PRIMARY KEY AUTOINCREMENT", yes) \
    C(name,       TextKind,           "name",        noDefault(), "", yes) \
    C(address,    TextKind,           "address",     noDefault(), "", yes) \
    C(storageKey, TextKind,           "storage_key", noDefault(), "", yes) \
    C(country,    Nullable<TextKind>, "country",     noDefault(), "", yes) \
    C(authMethod, AuthMethodKind,     "auth_method", noDefault(), "", yes)

// Uniqueness of the name is a constraint on the column itself, which is why the table's entry in
// KALIRO_TABLES leaves its unique columns empty. No foreign key refers to this table, so renaming
// or deleting a key changes no other table.
#define KALIRO_COLUMNS_common_ssh_keys(C) \
    C(id,     IntegerKind,        "id",     noDefault(), "PRIMARY KEY AUTOINCREMENT", yes) \
    C(name,   TextKind,           "name",   noDefault(), "UNIQUE", yes) \
    C(remark, Nullable<TextKind>, "remark", noDefault(), "", yes)

// An insert may leave out `dns_rules`, which has an SQL default, but not `router_config`. Other
// tables do not refer to a mode by foreign key, so deleting one cascades nowhere.
#define KALIRO_COLUMNS_custom_route_modes(C) \
    C(id,           IntegerKind,               "id",            noDefault(),      "PRIMARY KEY AUTOINCREMENT", yes) \
    C(name,         TextKind,                  "name",          noDefault(),      "UNIQUE", yes) \
    C(routerConfig, SharedMessageKind<RouterConfig>, "router_config", noDefault(), "", yes) \
    C(dnsRules,     SharedMessageKind<DnsRules>,     "dns_rules",     sqlDefault("x''"), "", yes)

// Three relation tables refer to a selector by name. Deleting it clears its rows in all three, but
// their update action is noAction, so with foreign keys enforced a selector cannot be renamed
// while any of them still names it.
#define KALIRO_COLUMNS_handler_selectors(C) \
    C(name,   TextKind,                    "name",   noDefault(), "", yes) \
    C(config, MessageKind<SelectorConfig>, "config", noDefault(), "", yes)

// Rows here can vanish through a chain of two cascades: deleting subscription 7 deletes the
// handlers whose `sub_id` is 7, and that deletes the rows here that hold those handlers' ids. A
// listener on this table thus depends on deletions in `subscriptions` too.
#define KALIRO_COLUMNS_selector_handler_relations(C) \
    C(selectorName, TextKind,    "selector_name", noDefault(), "", yes) \
    C(handlerId,    IntegerKind, "handler_id",    noDefault(), "", yes)

// The link is to the group, not to its members: adding a handler to the group or taking one out
// leaves this table unchanged. Deleting the group or the selector removes the link.
#define KALIRO_COLUMNS_selector_handler_group_relations(C) \
    C(selectorName, TextKind, "selector_name", noDefault(), "", yes) \
    C(groupName,    TextKind, "group_name",    noDefault(), "", yes)

// Deleting a subscription removes its rows here directly, besides the links to its handlers that
// go by way of `outbound_handlers`. The pair is the primary key, so a selector can name a
// subscription only once.
#define KALIRO_COLUMNS_selector_subscription_relations(C) \
    C(selectorName,   TextKind,    "selector_name",   noDefault(), "", yes) \
    C(subscriptionId, IntegerKind, "subscription_id", noDefault(), "", yes)

// The name is unique but is not the key, and no foreign key refers to either. Renaming or deleting
// a server therefore changes no other table.
#define KALIRO_COLUMNS_dns_servers(C) \
    C(id,        IntegerKind,                  "id",         noDefault(), "PRIMARY KEY AUTOINCREMENT", yes) \
    C(name,      TextKind,                     "name",       noDefault(), "UNIQUE", yes) \
    C(dnsServer, MessageKind<DnsServerConfig>, "dns_server", noDefault(), "", yes)

// In creation order: every referenced table comes before the tables that reference it.
#define KALIRO_TABLES(T) \
    T(Subscriptions,                  Subscription,                  SubscriptionsCompanion,                  "subscriptions",                    KALIRO_COLUMNS_subscriptions,                    "id", "") \
    T(OutboundHandlers,               OutboundHandler,               OutboundHandlersCompanion,               "outbound_handlers",                KALIRO_COLUMNS_outbound_handlers,                "id", "") \
    T(OutboundHandlerGroups,          OutboundHandlerGroup,          OutboundHandlerGroupsCompanion,          "outbound_handler_groups",          KALIRO_COLUMNS_outbound_handler_groups,          "name", "") \
    T(OutboundHandlerGroupRelations,  OutboundHandlerGroupRelation,  OutboundHandlerGroupRelationsCompanion,  "outbound_handler_group_relations", KALIRO_COLUMNS_outbound_handler_group_relations, "group_name,handler_id", "") \
    T(DnsRecords,                     DnsRecord,                     void,                                    "dns_records",                      KALIRO_COLUMNS_dns_records,                      "id", "") \
    T(AtomicDomainSets,               AtomicDomainSet,               AtomicDomainSetsCompanion,               "atomic_domain_sets",               KALIRO_COLUMNS_atomic_domain_sets,               "name", "") \
    T(GeoDomains,                     GeoDomain,                     GeoDomainsCompanion,                     "geo_domains",                      KALIRO_COLUMNS_geo_domains,                      "id", "geo_domain,domain_set_name") \
    T(GreatDomainSets,                GreatDomainSet,                GreatDomainSetsCompanion,                "great_domain_sets",                KALIRO_COLUMNS_great_domain_sets,                "name", "") \
    T(AtomicIpSets,                   AtomicIpSet,                   AtomicIpSetsCompanion,                   "atomic_ip_sets",                   KALIRO_COLUMNS_atomic_ip_sets,                   "name", "") \
    T(GreatIpSets,                    GreatIpSet,                    GreatIpSetsCompanion,                    "great_ip_sets",                    KALIRO_COLUMNS_great_ip_sets,                    "name", "") \
    T(AppSets,                        AppSet,                        AppSetsCompanion,                        "app_sets",                         KALIRO_COLUMNS_app_sets,                         "name", "") \
    T(Apps,                           App,                           AppsCompanion,                           "apps",                             KALIRO_COLUMNS_apps,                             "id", "app_id,app_set_name") \
    T(Cidrs,                          Cidr,                          CidrsCompanion,                          "cidrs",                            KALIRO_COLUMNS_cidrs,                            "id", "cidr,ip_set_name") \
    T(SshServers,                     SshServer,                     SshServersCompanion,                     "ssh_servers",                      KALIRO_COLUMNS_ssh_servers,                      "id", "") \
    T(CommonSshKeys,                  CommonSshKey,                  CommonSshKeysCompanion,                  "common_ssh_keys",                  KALIRO_COLUMNS_common_ssh_keys,                  "id", "") \
    T(CustomRouteModes,               CustomRouteMode,               CustomRouteModesCompanion,               "custom_route_modes",               KALIRO_COLUMNS_custom_route_modes,               "id", "") \
    T(HandlerSelectors,               HandlerSelector,               HandlerSelectorsCompanion,               "handler_selectors",                KALIRO_COLUMNS_handler_selectors,                "name", "") \
    T(SelectorHandlerRelations,       SelectorHandlerRelation,       SelectorHandlerRelationsCompanion,       "selector_handler_relations",       KALIRO_COLUMNS_selector_handler_relations,       "selector_name,handler_id", "") \
    T(SelectorHandlerGroupRelations,  SelectorHandlerGroupRelation,  SelectorHandlerGroupRelationsCompanion,  "selector_handler_group_relations", KALIRO_COLUMNS_selector_handler_group_relations, "selector_name,group_name", "") \
    T(SelectorSubscriptionRelations,  SelectorSubscriptionRelation,  SelectorSubscriptionRelationsCompanion,  "selector_subscription_relations",  KALIRO_COLUMNS_selector_subscription_relations,  "selector_name,subscription_id", "") \
    T(DnsServers,                     DnsServer,                     DnsServersCompanion,                     "dns_servers",                      KALIRO_COLUMNS_dns_servers,                      "id", "")
// The foreign keys: R(Child, field, Parent, key, onDelete, onUpdate, role)
//   field       the child's column (a field of Child) that holds the parent's key
//   key         the parent's key column (a field of Parent)
//   onDelete    cascade or noAction; so is onUpdate (a change of the parent's key)
//   role        what the parent is to the child: names the child's filter that
//               follows the key to the parent row (`cidrs.ipSet(...)`)
// Expanded into the columns' REFERENCES clauses, the cascade rules (in this order:
// child tables in creation order, columns in declared order) and the DAO's filters
// and related rows.
#define KALIRO_REFERENCES(R) \
    R(OutboundHandlers,              subId,          Subscriptions,         id,   cascade, noAction, subscription) \
    R(OutboundHandlerGroupRelations, groupName,      OutboundHandlerGroups, name, cascade, noAction, group) \
    R(OutboundHandlerGroupRelations, handlerId,      OutboundHandlers,      id,   cascade, noAction, handler) \
    R(GeoDomains,                    domainSetName,  AtomicDomainSets,      name, cascade, cascade,  domainSet) \
    R(Apps,                          appSetName,     AppSets,               name, cascade, cascade,  appSet) \
    R(Cidrs,                         ipSetName,      AtomicIpSets,          name, cascade, cascade,  ipSet) \
    R(SelectorHandlerRelations,      selectorName,   HandlerSelectors,      name, cascade, noAction, selector) \
    R(SelectorHandlerRelations,      handlerId,      OutboundHandlers,      id,   cascade, noAction, handler) \
    R(SelectorHandlerGroupRelations, selectorName,   HandlerSelectors,      name, cascade, noAction, selector) \
    R(SelectorHandlerGroupRelations, groupName,      OutboundHandlerGroups, name, cascade, noAction, group) \
    R(SelectorSubscriptionRelations, selectorName,   HandlerSelectors,      name, cascade, noAction, selector) \
    R(SelectorSubscriptionRelations, subscriptionId, Subscriptions,         id,   cascade, noAction, subscription)
// clang-format on

// Expansion helpers.
#define KALIRO_IF_HELD_yes(...) __VA_ARGS__
// Drops whatever it is given, so the code for a column that is not held disappears from the
// expansion. The parameters are variadic because that code may contain commas, as in a template's
// argument list, which the preprocessor would otherwise take for separate arguments.
#define KALIRO_IF_HELD_no(...)
// Picks the variant by pasting the column's last field onto the macro's name: KALIRO_IF_HELD(yes,
// int a;) becomes KALIRO_IF_HELD_yes(int a;) and then `int a;`, while `no` leaves nothing. The
// field has to be the bare word yes or no; another word forms a name that no macro here defines.
#define KALIRO_IF_HELD(held, ...) KALIRO_IF_HELD_##held(__VA_ARGS__)
// These two serve places that need a value for each column, held or not, where leaving code out
// would not do.
#define KALIRO_HELD_BOOL_yes true
#define KALIRO_HELD_BOOL_no false
// Gives a constant usable at compile time: KALIRO_HELD_BOOL(no), as for `sni`, becomes `false`.
#define KALIRO_HELD_BOOL(held) KALIRO_HELD_BOOL_##held
