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

// The member rows of table T (a set's name and a message, in row order), each message
// parsed from SQLite's buffer straight into the list of its set among `sets`: no row
// objects and no second copy. Rows of a set not among them are left out. A value that
// cannot be read fails the read, naming its row, as a typed read does.
template <StoreTable T, typename MemberKind, typename Set>
void readMembers(Connection& c, const TypedColumn<TextKind>& setColumn, const TypedColumn<MemberKind>& memberColumn,
                 std::vector<Set>& sets, google::protobuf::RepeatedPtrField<typename MemberKind::Value> Set::*members)
{
    using Members = google::protobuf::RepeatedPtrField<typename MemberKind::Value>;
    QHash<QString, Members*> membersOf;
    membersOf.reserve(qsizetype(sets.size()));
    for (Set& set : sets)
        if (!membersOf.contains(set.name))  // names are unique; the first row wins otherwise
            membersOf.insert(set.name, &(set.*members));
    const TableDef& table = T::def();
    const auto indexOf = [&table](const ColumnRef& column) {
        return int(table.column(QLatin1String(column.name())) - table.columns.data());
    };
    const int setIndex = indexOf(setColumn);
    const int memberIndex = indexOf(memberColumn);
    const QString sql = QStringLiteral("SELECT %1, %2, rowid FROM %3 ORDER BY rowid")
                            .arg(setColumn.qualified(), memberColumn.qualified(), quoteIdentifier(table.name));
    // A set's rows mostly follow each other: its name is looked up only when it changes.
    QByteArray lastName;
    Members* last = nullptr;
    bool started = false;
    c.query(sql, {}, [&](sqlite3_stmt* statement) {
        const SqlCell setCell{statement, 0, nullptr, &table, setIndex, 2};
        const SqlCell memberCell{statement, 1, nullptr, &table, memberIndex, 2};
        const SqlCell* reading = &setCell;
        try {
            // The text's UTF-8 bytes as stored.
            const QByteArrayView name = setCell.blobView();
            if (!started || name != lastName) {
                lastName = name.toByteArray();
                last = membersOf.value(QString::fromUtf8(lastName));
                started = true;
            }
            if (!last)
                return;
            reading = &memberCell;
            *last->Add() = MemberKind::read(memberCell);
        } catch (const ColumnReadError& error) {
            throw StoreError(rowReadErrorText(reading->site(), error.reason));
        }
    });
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

        for (const AtomicIpSet& row : c.select(allInRowOrder<AtomicIpSetsTable>()))
            sets.atomicIpSets.push_back({row.name, row.inverse, row.geoIpConfig, urlsOf(row.clashRuleUrls), {}});
        const CidrsTable cidrs;
        readMembers<CidrsTable>(c, cidrs.ipSetName, cidrs.cidr, sets.atomicIpSets, &AtomicIpSetRow::cidrs);

        for (const GreatIpSet& row : c.select(allInRowOrder<GreatIpSetsTable>()))
            sets.greatIpSets.push_back({row.name, row.greatIpSetConfig});

        for (const AtomicDomainSet& row : c.select(allInRowOrder<AtomicDomainSetsTable>()))
            sets.atomicDomainSets.push_back({row.name, row.geositeConfig, row.useBloomFilter, urlsOf(row.clashRuleUrls), {}});
        const GeoDomainsTable domains;
        readMembers<GeoDomainsTable>(c, domains.domainSetName, domains.geoDomain, sets.atomicDomainSets, &AtomicDomainSetRow::domains);

        for (const GreatDomainSet& row : c.select(allInRowOrder<GreatDomainSetsTable>()))
            sets.greatDomainSets.push_back({row.name, row.oppositeName.value_or(QString()), row.set});

        for (const AppSet& row : c.select(allInRowOrder<AppSetsTable>()))
            sets.appSets.push_back({row.name, urlsOf(row.clashRuleUrls), {}});
        const AppsTable apps;
        readMembers<AppsTable>(c, apps.appSetName, apps.appId, sets.appSets, &AppSetRow::appIds);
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
