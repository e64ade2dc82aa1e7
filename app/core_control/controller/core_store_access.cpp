#include "app/core_control/controller/core_store_access.h"

#include "app/base/app_logger.h"
#include "app/store/tables.h"

namespace kaliro::core_control {

namespace {

// The push needs only to know that the table changed: the watch reads no rows (a
// large set's rows would be read again at every change), and one untyped form serves
// every table.
StreamSubscription watchChanges(store::AppDatabase& database, const QString& table, QObject* context, std::function<void()> onResult)
{
    // The watch stays alive with the subscription: both are held by the returned handle.
    auto watch =
        std::make_shared<store::Watch<int>>(database.watch<int>(QSet<QString>{table}, [](store::Connection&) { return QList<int>(); }));
    auto subscription = std::make_shared<StreamSubscription>(watch->subscribe(
        context, [onResult](const QList<int>&) { onResult(); },
        [](const store::StoreError& error) { appLogger().error(QStringLiteral("set table watch error"), error.message()); }));
    return StreamSubscription([watch, subscription] { subscription->cancel(); });
}

template <typename Table>
QString tableName()
{
    return Table::def().name;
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
    const QString name = [table] {
        switch (table) {
        case SetTable::atomicDomainSets: return tableName<store::AtomicDomainSetsTable>();
        case SetTable::greatDomainSets: return tableName<store::GreatDomainSetsTable>();
        case SetTable::atomicIpSets: return tableName<store::AtomicIpSetsTable>();
        case SetTable::greatIpSets: return tableName<store::GreatIpSetsTable>();
        case SetTable::cidrs: return tableName<store::CidrsTable>();
        case SetTable::apps: return tableName<store::AppsTable>();
        }
        return QString();
    }();
    return watchChanges(*m_database, name, context, std::move(onResult));
}

}  // namespace kaliro::core_control
