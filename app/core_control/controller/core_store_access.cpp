#include "app/core_control/controller/core_store_access.h"

#include "app/base/app_logger.h"
#include "app/store/tables.h"

namespace kaliro::core_control {

namespace {

template <typename Table>
StreamSubscription watchAll(store::AppDatabase& database, QObject* context, std::function<void()> onResult)
{
    // The watch stays alive with the subscription: both are held by the returned handle.
    auto watch = std::make_shared<store::Watch<typename Table::Row>>(database.watch(store::Query<Table>()));
    auto subscription = std::make_shared<StreamSubscription>(watch->subscribe(
        context, [onResult](const QList<typename Table::Row>&) { onResult(); }, [](const store::StoreError& error) { appLogger().error(QStringLiteral("set table watch error"), error.message()); }));
    return StreamSubscription([watch, subscription] { subscription->cancel(); });
}

}  // namespace

QString setTableLogLabel(SetTable table)
{
    switch (table) {
    case SetTable::atomicDomainSets: return QStringLiteral("atomic domain set update");
    case SetTable::greatDomainSets: return QStringLiteral("geo domain set update");
    case SetTable::atomicIpSets: return QStringLiteral("atomic ip set update");
    case SetTable::greatIpSets: return QStringLiteral("great ip set update");
    case SetTable::cidrs: return QStringLiteral("cidr update");
    case SetTable::apps: return QStringLiteral("app id update");
    }
    return {};
}

QFuture<std::optional<store::CustomRouteMode>> CoreStoreAccess::customRouteMode(const QString& name) const
{
    store::CustomRouteModesTable modes;
    return m_database->selectOneOrNone(store::Query<store::CustomRouteModesTable>().where(modes.name == name));
}

StreamSubscription CoreStoreAccess::watchSetTable(SetTable table, QObject* context, std::function<void()> onResult) const
{
    switch (table) {
    case SetTable::atomicDomainSets: return watchAll<store::AtomicDomainSetsTable>(*m_database, context, std::move(onResult));
    case SetTable::greatDomainSets: return watchAll<store::GreatDomainSetsTable>(*m_database, context, std::move(onResult));
    case SetTable::atomicIpSets: return watchAll<store::AtomicIpSetsTable>(*m_database, context, std::move(onResult));
    case SetTable::greatIpSets: return watchAll<store::GreatIpSetsTable>(*m_database, context, std::move(onResult));
    case SetTable::cidrs: return watchAll<store::CidrsTable>(*m_database, context, std::move(onResult));
    case SetTable::apps: return watchAll<store::AppsTable>(*m_database, context, std::move(onResult));
    }
    return {};
}

}  // namespace kaliro::core_control
