#pragma once

#include "app/store/tables.h"

#include <QStringList>

#include <concepts>

namespace kaliro::store {

// A filter that follows a foreign key of the filtered table to its parent table:
// it selects the rows whose foreign key is among the parent keys that the parent's
// condition selects. Written as `fk IN (SELECT key FROM parent ...)` rather than as a
// join, the same condition narrows an UPDATE or a DELETE to exactly the rows a read
// would return, so a narrowed delete can never reach other rows.
template <typename ParentComposer>
class ReferenceFilter {
public:
    using ParentTable = typename ParentComposer::Table;

    ReferenceFilter(const ColumnRef& foreignKey, const char* parentKey)
        : m_foreignKey(foreignKey),
          m_parentKey(parentKey),
          // One alias per relationship (child, foreign key, parent, key), so that two
          // relationships to one table never share one.
          m_alias(QStringLiteral("%1__%2__%3__%4")
                      .arg(foreignKey.alias(), QLatin1String(foreignKey.name()), ParentTable::def().name, QLatin1String(parentKey)))
    {
    }

    // `build` receives the parent's filter composer under this relationship's alias.
    template <typename F>
        requires std::invocable<F&, const ParentComposer&>
    Condition operator()(F&& build) const
    {
        const ParentComposer parent(m_alias);
        const Condition inner = build(parent);
        return Condition(m_foreignKey.qualified() + QStringLiteral(" IN (SELECT ") + quoteIdentifier(m_alias) + QLatin1Char('.')
                             + quoteIdentifier(QLatin1String(m_parentKey)) + QStringLiteral(" FROM ")
                             + quoteIdentifier(ParentTable::def().name) + QStringLiteral(" AS ") + quoteIdentifier(m_alias)
                             + QStringLiteral(" WHERE ") + inner.sql() + QLatin1Char(')'),
                         inner.arguments());
    }

private:
    ColumnRef m_foreignKey;
    const char* m_parentKey;
    QString m_alias;
};

// One filter composer per table: every column of the table as a typed handle
// (`f.name == text`, `f.id.in(ids)`, `f.ok >= 0`), plus the filters that follow
// its foreign keys to the parent row, named after the parent's role
// (`f.ipSet([&](const auto& set) { return set.name == name; })`). Values are always
// bound as statement parameters; names come only from the table description.
// `referencedTables` are the parent tables a condition may read (a watch re-runs
// on their changes too).
#define KALIRO_PLAIN_COMPOSER(Name)                                                              \
    struct Name##FilterComposer : Name##Table {                                                  \
        using Table = Name##Table;                                                               \
        explicit Name##FilterComposer(const QString& alias = Table::def().name) : Table(alias) {} \
        static QStringList referencedTables() { return {}; }                                     \
    };

KALIRO_PLAIN_COMPOSER(Subscriptions)
KALIRO_PLAIN_COMPOSER(OutboundHandlers)
KALIRO_PLAIN_COMPOSER(OutboundHandlerGroups)
KALIRO_PLAIN_COMPOSER(DnsRecords)
KALIRO_PLAIN_COMPOSER(AtomicDomainSets)
KALIRO_PLAIN_COMPOSER(GreatDomainSets)
KALIRO_PLAIN_COMPOSER(AtomicIpSets)
KALIRO_PLAIN_COMPOSER(GreatIpSets)
KALIRO_PLAIN_COMPOSER(AppSets)
KALIRO_PLAIN_COMPOSER(SshServers)
KALIRO_PLAIN_COMPOSER(CommonSshKeys)
KALIRO_PLAIN_COMPOSER(CustomRouteModes)
KALIRO_PLAIN_COMPOSER(HandlerSelectors)
KALIRO_PLAIN_COMPOSER(DnsServers)

#undef KALIRO_PLAIN_COMPOSER

struct GeoDomainsFilterComposer : GeoDomainsTable {
    using Table = GeoDomainsTable;
    explicit GeoDomainsFilterComposer(const QString& alias = Table::def().name) : Table(alias) {}
    static QStringList referencedTables() { return {AtomicDomainSetsTable::def().name}; }
    ReferenceFilter<AtomicDomainSetsFilterComposer> domainSet{domainSetName, "name"};
};

struct AppsFilterComposer : AppsTable {
    using Table = AppsTable;
    explicit AppsFilterComposer(const QString& alias = Table::def().name) : Table(alias) {}
    static QStringList referencedTables() { return {AppSetsTable::def().name}; }
    ReferenceFilter<AppSetsFilterComposer> appSet{appSetName, "name"};
};

struct CidrsFilterComposer : CidrsTable {
    using Table = CidrsTable;
    explicit CidrsFilterComposer(const QString& alias = Table::def().name) : Table(alias) {}
    static QStringList referencedTables() { return {AtomicIpSetsTable::def().name}; }
    ReferenceFilter<AtomicIpSetsFilterComposer> ipSet{ipSetName, "name"};
};

struct OutboundHandlerGroupRelationsFilterComposer : OutboundHandlerGroupRelationsTable {
    using Table = OutboundHandlerGroupRelationsTable;
    explicit OutboundHandlerGroupRelationsFilterComposer(const QString& alias = Table::def().name) : Table(alias) {}
    static QStringList referencedTables() { return {OutboundHandlerGroupsTable::def().name, OutboundHandlersTable::def().name}; }
    ReferenceFilter<OutboundHandlerGroupsFilterComposer> group{groupName, "name"};
    ReferenceFilter<OutboundHandlersFilterComposer> handler{handlerId, "id"};
};

struct SelectorHandlerRelationsFilterComposer : SelectorHandlerRelationsTable {
    using Table = SelectorHandlerRelationsTable;
    explicit SelectorHandlerRelationsFilterComposer(const QString& alias = Table::def().name) : Table(alias) {}
    static QStringList referencedTables() { return {HandlerSelectorsTable::def().name, OutboundHandlersTable::def().name}; }
    ReferenceFilter<HandlerSelectorsFilterComposer> selector{selectorName, "name"};
    ReferenceFilter<OutboundHandlersFilterComposer> handler{handlerId, "id"};
};

struct SelectorHandlerGroupRelationsFilterComposer : SelectorHandlerGroupRelationsTable {
    using Table = SelectorHandlerGroupRelationsTable;
    explicit SelectorHandlerGroupRelationsFilterComposer(const QString& alias = Table::def().name) : Table(alias) {}
    static QStringList referencedTables() { return {HandlerSelectorsTable::def().name, OutboundHandlerGroupsTable::def().name}; }
    ReferenceFilter<HandlerSelectorsFilterComposer> selector{selectorName, "name"};
    ReferenceFilter<OutboundHandlerGroupsFilterComposer> group{groupName, "name"};
};

struct SelectorSubscriptionRelationsFilterComposer : SelectorSubscriptionRelationsTable {
    using Table = SelectorSubscriptionRelationsTable;
    explicit SelectorSubscriptionRelationsFilterComposer(const QString& alias = Table::def().name) : Table(alias) {}
    static QStringList referencedTables() { return {HandlerSelectorsTable::def().name, SubscriptionsTable::def().name}; }
    ReferenceFilter<HandlerSelectorsFilterComposer> selector{selectorName, "name"};
    ReferenceFilter<SubscriptionsFilterComposer> subscription{subscriptionId, "id"};
};

}  // namespace kaliro::store
