#pragma once

#include "app/store/dao/table_manager.h"

namespace kaliro::store {

using CustomRouteModesTableManager = TableManager<CustomRouteModesFilterComposer>;
using DnsServersTableManager = TableManager<DnsServersFilterComposer>;
using AtomicIpSetsTableManager = TableManager<AtomicIpSetsFilterComposer>;
using CidrsTableManager = TableManager<CidrsFilterComposer>;
using AppSetsTableManager = TableManager<AppSetsFilterComposer>;
using AppsTableManager = TableManager<AppsFilterComposer>;
using AtomicDomainSetsTableManager = TableManager<AtomicDomainSetsFilterComposer>;
using GeoDomainsTableManager = TableManager<GeoDomainsFilterComposer>;
using GreatDomainSetsTableManager = TableManager<GreatDomainSetsFilterComposer>;
using GreatIpSetsTableManager = TableManager<GreatIpSetsFilterComposer>;
using OutboundHandlersTableManager = TableManager<OutboundHandlersFilterComposer>;
using HandlerSelectorsTableManager = TableManager<HandlerSelectorsFilterComposer>;
using OutboundHandlerGroupRelationsTableManager = TableManager<OutboundHandlerGroupRelationsFilterComposer>;
using SelectorHandlerRelationsTableManager = TableManager<SelectorHandlerRelationsFilterComposer>;
using SelectorHandlerGroupRelationsTableManager = TableManager<SelectorHandlerGroupRelationsFilterComposer>;
using SelectorSubscriptionRelationsTableManager = TableManager<SelectorSubscriptionRelationsFilterComposer>;
using SshServersTableManager = TableManager<SshServersFilterComposer>;
using CommonSshKeysTableManager = TableManager<CommonSshKeysFilterComposer>;
using DnsRecordsTableManager = TableManager<DnsRecordsFilterComposer>;

// The managers of the store's tables. Holds only the database; every accessor makes
// a new, unnarrowed manager, which the caller narrows and drops after use.
class DatabaseManagers {
public:
    explicit DatabaseManagers(AppDatabase& database) : m_database(&database) {}

    CustomRouteModesTableManager customRouteModes() const { return CustomRouteModesTableManager(*m_database); }
    DnsServersTableManager dnsServers() const { return DnsServersTableManager(*m_database); }
    AtomicIpSetsTableManager atomicIpSets() const { return AtomicIpSetsTableManager(*m_database); }
    CidrsTableManager cidrs() const { return CidrsTableManager(*m_database); }
    AppSetsTableManager appSets() const { return AppSetsTableManager(*m_database); }
    AppsTableManager apps() const { return AppsTableManager(*m_database); }
    AtomicDomainSetsTableManager atomicDomainSets() const { return AtomicDomainSetsTableManager(*m_database); }
    GeoDomainsTableManager geoDomains() const { return GeoDomainsTableManager(*m_database); }
    GreatDomainSetsTableManager greatDomainSets() const { return GreatDomainSetsTableManager(*m_database); }
    GreatIpSetsTableManager greatIpSets() const { return GreatIpSetsTableManager(*m_database); }
    OutboundHandlersTableManager outboundHandlers() const { return OutboundHandlersTableManager(*m_database); }
    HandlerSelectorsTableManager handlerSelectors() const { return HandlerSelectorsTableManager(*m_database); }
    // The selector pages and the configuration build read and write the relations
    // of a selector directly.
    SelectorHandlerRelationsTableManager selectorHandlerRelations() const { return SelectorHandlerRelationsTableManager(*m_database); }
    SelectorHandlerGroupRelationsTableManager selectorHandlerGroupRelations() const
    {
        return SelectorHandlerGroupRelationsTableManager(*m_database);
    }
    SelectorSubscriptionRelationsTableManager selectorSubscriptionRelations() const
    {
        return SelectorSubscriptionRelationsTableManager(*m_database);
    }
    // Server management keeps its servers and shared keys here.
    SshServersTableManager sshServers() const { return SshServersTableManager(*m_database); }
    CommonSshKeysTableManager commonSshKeys() const { return CommonSshKeysTableManager(*m_database); }
    // Static DNS records: written only by the core, read by the configuration build.
    DnsRecordsTableManager dnsRecords() const { return DnsRecordsTableManager(*m_database); }

    // Runs `body(Connection&)` on the store's worker as one write transaction: it
    // commits when the body returns and rolls back when it throws. Use the managers'
    // Connection forms inside it.
    template <typename F>
    auto transaction(F body) const
    {
        return m_database->transaction(std::move(body));
    }

private:
    AppDatabase* m_database;
};

inline DatabaseManagers managers(AppDatabase& database) { return DatabaseManagers(database); }

}  // namespace kaliro::store
