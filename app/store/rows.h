#pragma once

#include "app/store/column_value.h"
#include "app/store/table_columns.h"

#include <optional>

namespace kaliro::store {

// One row type per table, its members expanded from the table description in
// declared order (columns marked "not held" are written through companions only).
// Rows are values; a changed row is a new row. Equality, hashing and text forms are
// in row_values.h.
#define KALIRO_ROW_MEMBER(field, Kind, sqlName, dflt, constraint, held) KALIRO_IF_HELD(held, Kind::Value field{};)

struct Subscription {
    KALIRO_COLUMNS_subscriptions(KALIRO_ROW_MEMBER)
};

struct OutboundHandler {
    KALIRO_COLUMNS_outbound_handlers(KALIRO_ROW_MEMBER)

    // State of the node list, never stored: false in a row read from the store.
    bool marked = false;
    bool speedTesting = false;
    bool latencyTesting = false;
    // Filled by the node list on first use with the node's protocol label.
    mutable std::optional<QString> protocolLabel;

    OutboundHandler() = default;
    // An unsaved node: id 0 and every test result empty.
    explicit OutboundHandler(HandlerConfig handlerConfig) : config(std::move(handlerConfig)) {}
};

struct OutboundHandlerGroup {
    KALIRO_COLUMNS_outbound_handler_groups(KALIRO_ROW_MEMBER)
};

struct OutboundHandlerGroupRelation {
    KALIRO_COLUMNS_outbound_handler_group_relations(KALIRO_ROW_MEMBER)
};

struct DnsRecord {
    KALIRO_COLUMNS_dns_records(KALIRO_ROW_MEMBER)
};

struct AtomicDomainSet {
    KALIRO_COLUMNS_atomic_domain_sets(KALIRO_ROW_MEMBER)
};

struct GeoDomain {
    KALIRO_COLUMNS_geo_domains(KALIRO_ROW_MEMBER)
};

struct GreatDomainSet {
    KALIRO_COLUMNS_great_domain_sets(KALIRO_ROW_MEMBER)

    // `oppositeName` absent keeps the field, present (null included) replaces it;
    // `newSet` replaces the message when given.
    GreatDomainSet copyWith(const QString& newName, const ColumnValue<std::optional<QString>>& newOppositeName = {},
                            const std::optional<GreatDomainSetConfig>& newSet = std::nullopt) const;
};

struct AtomicIpSet {
    KALIRO_COLUMNS_atomic_ip_sets(KALIRO_ROW_MEMBER)
};

struct GreatIpSet {
    KALIRO_COLUMNS_great_ip_sets(KALIRO_ROW_MEMBER)

    GreatIpSet copyWith(const QString& newName, const std::optional<GreatIpSetConfig>& newConfig = std::nullopt) const;
};

struct AppSet {
    KALIRO_COLUMNS_app_sets(KALIRO_ROW_MEMBER)
};

struct App {
    KALIRO_COLUMNS_apps(KALIRO_ROW_MEMBER)
};

struct Cidr {
    KALIRO_COLUMNS_cidrs(KALIRO_ROW_MEMBER)
};

struct SshServer {
    KALIRO_COLUMNS_ssh_servers(KALIRO_ROW_MEMBER)

    // Keeps id, storageKey and country, so the row still points at the same
    // secure-storage entry after an edit.
    SshServer copyWith(const QString& newName, const QString& newAddress, AuthMethod newAuthMethod) const;
};

struct CommonSshKey {
    KALIRO_COLUMNS_common_ssh_keys(KALIRO_ROW_MEMBER)
};

struct CustomRouteMode {
    KALIRO_COLUMNS_custom_route_modes(KALIRO_ROW_MEMBER)
};

struct HandlerSelector {
    KALIRO_COLUMNS_handler_selectors(KALIRO_ROW_MEMBER)
};

struct SelectorHandlerRelation {
    KALIRO_COLUMNS_selector_handler_relations(KALIRO_ROW_MEMBER)
};

struct SelectorHandlerGroupRelation {
    KALIRO_COLUMNS_selector_handler_group_relations(KALIRO_ROW_MEMBER)
};

struct SelectorSubscriptionRelation {
    KALIRO_COLUMNS_selector_subscription_relations(KALIRO_ROW_MEMBER)
};

struct DnsServer {
    KALIRO_COLUMNS_dns_servers(KALIRO_ROW_MEMBER)
};

#undef KALIRO_ROW_MEMBER

}  // namespace kaliro::store
