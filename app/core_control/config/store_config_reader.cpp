#include "app/core_control/config/store_config_reader.h"

#include "app/store/app_database.h"

#include <QHash>

#include <algorithm>
#include <map>

namespace kaliro::core_control {
namespace {

using namespace kaliro::store;

// Waits for a store job on the calling thread; its error is rethrown as it came.
template <typename T>
T await(QFuture<T> future)
{
    future.waitForFinished();
    return future.takeResult();
}

// ORDER BY rowid: the order in which the rows were written.
template <StoreTable T>
Query<T> inRowOrder(Query<T> query)
{
    return query.orderBy(OrderingTerm{quoteIdentifier(query.table().alias()) + QStringLiteral(".rowid"), false});
}

template <StoreTable T>
Query<T> allInRowOrder()
{
    return inRowOrder(Query<T>());
}

// The member rows of every set, by set name, each list in row order.
template <typename Value, typename Row, typename KeyOf, typename ValueOf>
QHash<QString, std::vector<Value>> groupBySet(const QList<Row>& rows, KeyOf keyOf, ValueOf valueOf)
{
    QHash<QString, std::vector<Value>> groups;
    for (const Row& row : rows)
        groups[keyOf(row)].push_back(valueOf(row));
    return groups;
}

QStringList urlsOf(const std::optional<QStringList>& urls) { return urls.value_or(QStringList()); }

// Bound parameters per statement (ids or names): well below SQLite's limit of 32766.
constexpr std::size_t kIdsPerStatement = 500;

}  // namespace

std::optional<CustomRouteModeRow> StoreConfigReader::customRouteMode(const QString& name)
{
    const CustomRouteModesTable modes;
    std::optional<CustomRouteMode> row = await(m_database->selectOneOrNone(Query<CustomRouteModesTable>().where(modes.name == name)));
    if (!row)
        return std::nullopt;
    return CustomRouteModeRow{row->name, std::move(row->routerConfig), std::move(row->dnsRules)};
}

std::vector<DnsServerRow> StoreConfigReader::dnsServers()
{
    const QList<DnsServer> rows = await(m_database->select(allInRowOrder<DnsServersTable>()));
    std::vector<DnsServerRow> servers;
    servers.reserve(std::size_t(rows.size()));
    for (const DnsServer& row : rows)
        servers.push_back({row.name, row.dnsServer});
    return servers;
}

std::vector<zuel::Record> StoreConfigReader::dnsRecords()
{
    const QList<DnsRecord> rows = await(m_database->select(allInRowOrder<DnsRecordsTable>()));
    std::vector<zuel::Record> records;
    records.reserve(std::size_t(rows.size()));
    for (const DnsRecord& row : rows)
        records.push_back(row.dnsRecord);
    return records;
}

SetRows StoreConfigReader::setRows()
{
    // One read transaction: the sets and their members from one state of the file.
    return await(m_database->read([](Connection& c) {
        SetRows sets;

        auto cidrs = groupBySet<zuel::common::geo::CIDR>(
            c.select(allInRowOrder<CidrsTable>()), [](const Cidr& r) { return r.ipSetName; }, [](const Cidr& r) { return r.cidr; });
        for (const AtomicIpSet& row : c.select(allInRowOrder<AtomicIpSetsTable>()))
            sets.atomicIpSets.push_back({row.name, row.inverse, row.geoIpConfig, urlsOf(row.clashRuleUrls), cidrs.take(row.name)});

        for (const GreatIpSet& row : c.select(allInRowOrder<GreatIpSetsTable>()))
            sets.greatIpSets.push_back({row.name, row.greatIpSetConfig});

        auto domains = groupBySet<zuel::common::geo::Domain>(
            c.select(allInRowOrder<GeoDomainsTable>()), [](const GeoDomain& r) { return r.domainSetName; },
            [](const GeoDomain& r) { return r.geoDomain; });
        for (const AtomicDomainSet& row : c.select(allInRowOrder<AtomicDomainSetsTable>()))
            sets.atomicDomainSets.push_back(
                {row.name, row.geositeConfig, row.useBloomFilter, urlsOf(row.clashRuleUrls), domains.take(row.name)});

        for (const GreatDomainSet& row : c.select(allInRowOrder<GreatDomainSetsTable>()))
            sets.greatDomainSets.push_back({row.name, row.oppositeName.value_or(QString()), row.set});

        auto apps = groupBySet<zuel::AppId>(
            c.select(allInRowOrder<AppsTable>()), [](const App& r) { return r.appSetName; }, [](const App& r) { return r.appId; });
        for (const AppSet& row : c.select(allInRowOrder<AppSetsTable>()))
            sets.appSets.push_back({row.name, urlsOf(row.clashRuleUrls), apps.take(row.name)});
        return sets;
    }));
}

std::vector<SelectorRow> StoreConfigReader::selectorsNamed(const std::vector<QString>& names)
{
    if (names.empty())
        return {};
    return await(m_database->read([names](Connection& c) {
        std::vector<SelectorRow> found;
        std::map<QString, std::size_t> rowOf;
        const HandlerSelectorsTable selectors;
        const SelectorHandlerRelationsTable handlers;
        const SelectorHandlerGroupRelationsTable groups;
        const SelectorSubscriptionRelationsTable subscriptions;
        for (std::size_t first = 0; first < names.size(); first += kIdsPerStatement) {
            const std::size_t last = std::min(names.size(), first + kIdsPerStatement);
            const QList<QString> chunk(names.begin() + std::ptrdiff_t(first), names.begin() + std::ptrdiff_t(last));
            for (HandlerSelector& row : c.select(Query<HandlerSelectorsTable>().where(selectors.name.in(chunk)))) {
                if (rowOf.count(row.name))
                    continue;  // names are unique; the first row wins otherwise
                rowOf.emplace(row.name, found.size());
                found.push_back(SelectorRow{row.name, std::move(row.config), {}, {}, {}});
            }
            // The relation rows of all these selectors, each selector's in row order.
            for (const SelectorHandlerRelation& r :
                 c.select(allInRowOrder<SelectorHandlerRelationsTable>().where(handlers.selectorName.in(chunk))))
                if (const auto at = rowOf.find(r.selectorName); at != rowOf.end())
                    found[at->second].handlerIds.push_back(static_cast<quint32>(r.handlerId));
            for (const SelectorHandlerGroupRelation& r :
                 c.select(allInRowOrder<SelectorHandlerGroupRelationsTable>().where(groups.selectorName.in(chunk))))
                if (const auto at = rowOf.find(r.selectorName); at != rowOf.end())
                    found[at->second].groupNames << r.groupName;
            for (const SelectorSubscriptionRelation& r :
                 c.select(allInRowOrder<SelectorSubscriptionRelationsTable>().where(subscriptions.selectorName.in(chunk))))
                if (const auto at = rowOf.find(r.selectorName); at != rowOf.end())
                    found[at->second].subscriptionIds.push_back(static_cast<quint32>(r.subscriptionId));
        }
        return found;
    }));
}

std::vector<NodeRow> StoreConfigReader::nodesByIds(const std::vector<qint64>& ids)
{
    if (ids.empty())
        return {};
    return await(m_database->read([ids](Connection& c) {
        const OutboundHandlersTable nodes;
        std::vector<NodeRow> found;
        for (std::size_t first = 0; first < ids.size(); first += kIdsPerStatement) {
            const std::size_t last = std::min(ids.size(), first + kIdsPerStatement);
            const QList<qint64> chunk(ids.begin() + std::ptrdiff_t(first), ids.begin() + std::ptrdiff_t(last));
            for (OutboundHandler& row : c.select(Query<OutboundHandlersTable>().where(nodes.id.in(chunk))))
                found.push_back(NodeRow{row.id, std::move(row.config)});
        }
        return found;
    }));
}

}  // namespace kaliro::core_control
