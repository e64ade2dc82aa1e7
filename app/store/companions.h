/*
 * Turns the column list of each table into a plain struct, so a column added to a list gains its
 * member here without an edit. The list macro calls the member macro once per column, which uses
 * only the field name and the kind and drops the other four arguments. The kind decides the
 * member's type: Nullable<TextKind> gives ColumnValue<std::optional<QString>>, which keeps left
 * out, set to null and set to a text apart.
 */
#pragma once

#include "app/store/column_value.h"
#include "app/store/table_columns.h"

namespace kaliro::store {

// The value set of one insert or update: one ColumnValue per column in declared
// order, absent unless given. Tables whose key is not an integer id also address
// SQLite's implicit rowid. dns_records has none: the application never writes it.
#define KALIRO_COMPANION_MEMBER(field, Kind, sqlName, dflt, constraint, held) ColumnValue<Kind::Value> field;
// Comes after the column members, as insertText and assignments also put rowid last. A present 0
// still counts as given; only an absent rowid leaves the choice to SQLite.
#define KALIRO_COMPANION_ROWID ColumnValue<qint64> rowid;

// No rowid member here: in SQLite an INTEGER PRIMARY KEY column is itself the rowid.
struct SubscriptionsCompanion {
    KALIRO_COLUMNS_subscriptions(KALIRO_COMPANION_MEMBER)
};
struct OutboundHandlersCompanion {
    KALIRO_COLUMNS_outbound_handlers(KALIRO_COMPANION_MEMBER)
};
struct OutboundHandlerGroupsCompanion {
    KALIRO_COLUMNS_outbound_handler_groups(KALIRO_COMPANION_MEMBER) KALIRO_COMPANION_ROWID
};
struct OutboundHandlerGroupRelationsCompanion {
    KALIRO_COLUMNS_outbound_handler_group_relations(KALIRO_COMPANION_MEMBER) KALIRO_COMPANION_ROWID
};
struct AtomicDomainSetsCompanion {
    KALIRO_COLUMNS_atomic_domain_sets(KALIRO_COMPANION_MEMBER) KALIRO_COMPANION_ROWID
};
struct GeoDomainsCompanion {
    KALIRO_COLUMNS_geo_domains(KALIRO_COMPANION_MEMBER)
};
struct GreatDomainSetsCompanion {
    KALIRO_COLUMNS_great_domain_sets(KALIRO_COMPANION_MEMBER) KALIRO_COMPANION_ROWID
};
struct AtomicIpSetsCompanion {
    KALIRO_COLUMNS_atomic_ip_sets(KALIRO_COMPANION_MEMBER) KALIRO_COMPANION_ROWID
};
struct GreatIpSetsCompanion {
    KALIRO_COLUMNS_great_ip_sets(KALIRO_COMPANION_MEMBER) KALIRO_COMPANION_ROWID
};
struct AppSetsCompanion {
    KALIRO_COLUMNS_app_sets(KALIRO_COMPANION_MEMBER) KALIRO_COMPANION_ROWID
};
struct AppsCompanion {
    KALIRO_COLUMNS_apps(KALIRO_COMPANION_MEMBER)
};
struct CidrsCompanion {
    KALIRO_COLUMNS_cidrs(KALIRO_COMPANION_MEMBER)
};
struct SshServersCompanion {
    KALIRO_COLUMNS_ssh_servers(KALIRO_COMPANION_MEMBER)
};
struct CommonSshKeysCompanion {
    KALIRO_COLUMNS_common_ssh_keys(KALIRO_COMPANION_MEMBER)
};
struct CustomRouteModesCompanion {
    KALIRO_COLUMNS_custom_route_modes(KALIRO_COMPANION_MEMBER)
};
struct HandlerSelectorsCompanion {
    KALIRO_COLUMNS_handler_selectors(KALIRO_COMPANION_MEMBER) KALIRO_COMPANION_ROWID
};
struct SelectorHandlerRelationsCompanion {
    KALIRO_COLUMNS_selector_handler_relations(KALIRO_COMPANION_MEMBER) KALIRO_COMPANION_ROWID
};
struct SelectorHandlerGroupRelationsCompanion {
    KALIRO_COLUMNS_selector_handler_group_relations(KALIRO_COMPANION_MEMBER) KALIRO_COMPANION_ROWID
};
struct SelectorSubscriptionRelationsCompanion {
    KALIRO_COLUMNS_selector_subscription_relations(KALIRO_COMPANION_MEMBER) KALIRO_COMPANION_ROWID
};
// With no column given, updateMap returns 0 without running SQL, while insertMap still runs an
// insert built from the defaults.
struct DnsServersCompanion {
    KALIRO_COLUMNS_dns_servers(KALIRO_COMPANION_MEMBER)
};

#undef KALIRO_COMPANION_MEMBER
#undef KALIRO_COMPANION_ROWID

}  // namespace kaliro::store
