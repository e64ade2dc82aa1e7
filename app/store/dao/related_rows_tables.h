#pragma once

// The relations of each table with foreign keys, in the order their reads run.
// Included by related_rows.h.

namespace kaliro::store {

// A set's member rows, for the three kinds of small set.
#define KALIRO_SET_MEMBERS(SetComposer, SetRow, MemberComposer, MemberRow, accessor, Accessor, fkColumn, parentFilter)      \
    template <>                                                                                                             \
    struct RelatedRows<SetComposer> {                                                                                       \
        struct Hooks {                                                                                                      \
            bool accessor = false;                                                                                          \
        };                                                                                                                  \
        struct References {                                                                                                 \
            AppDatabase* database = nullptr;                                                                                \
            QString name;                                                                                                   \
            QList<MemberRow> fetched##Accessor; /* filled when the hook was set */                                          \
            TableManager<MemberComposer> accessor() const                                                                   \
            {                                                                                                               \
                return TableManager<MemberComposer>(*database).where(                                                       \
                    [key = name](const MemberComposer& f) { return f.parentFilter([&](const auto& set) { return set.name == key; }); }); \
            }                                                                                                               \
        };                                                                                                                  \
        static QList<References> fetch(Connection& c, AppDatabase& db, const QList<SetRow>& rows, const Hooks& hooks)       \
        {                                                                                                                   \
            QHash<QString, QList<MemberRow>> members;                                                                       \
            if (hooks.accessor)                                                                                             \
                members = detail::rowsByColumn<MemberComposer>(c, &MemberComposer::Table::fkColumn, &MemberRow::fkColumn, \
                                                               detail::keysOf(rows, &SetRow::name));                        \
            QList<References> references;                                                                                   \
            for (const SetRow& row : rows)                                                                                  \
                references.push_back({&db, row.name, members.value(row.name)});                                             \
            return references;                                                                                              \
        }                                                                                                                   \
    };

KALIRO_SET_MEMBERS(AtomicIpSetsFilterComposer, AtomicIpSet, CidrsFilterComposer, Cidr, cidrs, Cidrs, ipSetName, ipSet)
KALIRO_SET_MEMBERS(AppSetsFilterComposer, AppSet, AppsFilterComposer, App, apps, Apps, appSetName, appSet)
KALIRO_SET_MEMBERS(AtomicDomainSetsFilterComposer, AtomicDomainSet, GeoDomainsFilterComposer, GeoDomain, geoDomains, GeoDomains,
                   domainSetName, domainSet)
#undef KALIRO_SET_MEMBERS

// The set a member row belongs to.
#define KALIRO_MEMBER_SET(MemberComposer, MemberRow, SetComposer, SetRow, fkColumn)                                   \
    template <>                                                                                                       \
    struct RelatedRows<MemberComposer> {                                                                              \
        struct Hooks {                                                                                                \
            bool fkColumn = false;                                                                                    \
        };                                                                                                            \
        struct References {                                                                                           \
            std::optional<SetRow> fkColumn;                                                                           \
        };                                                                                                            \
        static QList<References> fetch(Connection& c, AppDatabase&, const QList<MemberRow>& rows, const Hooks& hooks) \
        {                                                                                                             \
            QHash<QString, QList<SetRow>> sets;                                                                       \
            if (hooks.fkColumn)                                                                                       \
                sets = detail::rowsByColumn<SetComposer>(c, &SetComposer::Table::name, &SetRow::name,                 \
                                                         detail::keysOf(rows, &MemberRow::fkColumn));                 \
            QList<References> references;                                                                             \
            for (const MemberRow& row : rows)                                                                         \
                references.push_back({detail::parentOf(sets, row.fkColumn)});                                         \
            return references;                                                                                        \
        }                                                                                                             \
    };

KALIRO_MEMBER_SET(CidrsFilterComposer, Cidr, AtomicIpSetsFilterComposer, AtomicIpSet, ipSetName)
KALIRO_MEMBER_SET(AppsFilterComposer, App, AppSetsFilterComposer, AppSet, appSetName)
KALIRO_MEMBER_SET(GeoDomainsFilterComposer, GeoDomain, AtomicDomainSetsFilterComposer, AtomicDomainSet, domainSetName)
#undef KALIRO_MEMBER_SET

template <>
struct RelatedRows<OutboundHandlersFilterComposer> {
    struct Hooks {
        bool subId = false;
        bool outboundHandlerGroupRelations = false;
        bool selectorHandlerRelations = false;
    };
    struct References {
        AppDatabase* database = nullptr;
        qint64 id = 0;
        std::optional<Subscription> subId;
        QList<OutboundHandlerGroupRelation> fetchedOutboundHandlerGroupRelations;
        QList<SelectorHandlerRelation> fetchedSelectorHandlerRelations;

        OutboundHandlerGroupRelationsTableManager outboundHandlerGroupRelations() const
        {
            return OutboundHandlerGroupRelationsTableManager(*database).where(
                [key = id](const auto& f) { return f.handler([&](const auto& node) { return node.id == key; }); });
        }
        SelectorHandlerRelationsTableManager selectorHandlerRelations() const
        {
            return SelectorHandlerRelationsTableManager(*database).where(
                [key = id](const auto& f) { return f.handler([&](const auto& node) { return node.id == key; }); });
        }
    };
    static QList<References> fetch(Connection& c, AppDatabase& db, const QList<OutboundHandler>& rows, const Hooks& hooks)
    {
        QHash<qint64, QList<Subscription>> subscriptions;
        if (hooks.subId) {
            QList<qint64> ids;
            for (const OutboundHandler& row : rows)
                if (row.subId)
                    ids.push_back(*row.subId);
            subscriptions = detail::rowsByColumn<SubscriptionsFilterComposer>(c, &SubscriptionsTable::id, &Subscription::id, ids);
        }
        const QList<qint64> ids = detail::keysOf(rows, &OutboundHandler::id);
        QHash<qint64, QList<OutboundHandlerGroupRelation>> memberships;
        if (hooks.outboundHandlerGroupRelations)
            memberships = detail::rowsByColumn<OutboundHandlerGroupRelationsFilterComposer>(
                c, &OutboundHandlerGroupRelationsTable::handlerId, &OutboundHandlerGroupRelation::handlerId, ids);
        QHash<qint64, QList<SelectorHandlerRelation>> selectors;
        if (hooks.selectorHandlerRelations)
            selectors = detail::rowsByColumn<SelectorHandlerRelationsFilterComposer>(c, &SelectorHandlerRelationsTable::handlerId,
                                                                                     &SelectorHandlerRelation::handlerId, ids);
        QList<References> references;
        for (const OutboundHandler& row : rows)
            references.push_back({&db, row.id, row.subId ? detail::parentOf(subscriptions, *row.subId) : std::nullopt,
                                  memberships.value(row.id), selectors.value(row.id)});
        return references;
    }
};

template <>
struct RelatedRows<HandlerSelectorsFilterComposer> {
    struct Hooks {
        bool selectorHandlerRelations = false;
        bool selectorHandlerGroupRelations = false;
        bool selectorSubscriptionRelations = false;
    };
    struct References {
        AppDatabase* database = nullptr;
        QString name;
        QList<SelectorHandlerRelation> fetchedSelectorHandlerRelations;
        QList<SelectorHandlerGroupRelation> fetchedSelectorHandlerGroupRelations;
        QList<SelectorSubscriptionRelation> fetchedSelectorSubscriptionRelations;

        template <typename Manager>
        Manager ofThisSelector() const
        {
            return Manager(*database).where(
                [key = name](const auto& f) { return f.selector([&](const auto& selector) { return selector.name == key; }); });
        }
        SelectorHandlerRelationsTableManager selectorHandlerRelations() const { return ofThisSelector<SelectorHandlerRelationsTableManager>(); }
        SelectorHandlerGroupRelationsTableManager selectorHandlerGroupRelations() const
        {
            return ofThisSelector<SelectorHandlerGroupRelationsTableManager>();
        }
        SelectorSubscriptionRelationsTableManager selectorSubscriptionRelations() const
        {
            return ofThisSelector<SelectorSubscriptionRelationsTableManager>();
        }
    };
    static QList<References> fetch(Connection& c, AppDatabase& db, const QList<HandlerSelector>& rows, const Hooks& hooks)
    {
        const QList<QString> names = detail::keysOf(rows, &HandlerSelector::name);
        QHash<QString, QList<SelectorHandlerRelation>> handlers;
        if (hooks.selectorHandlerRelations)
            handlers = detail::rowsByColumn<SelectorHandlerRelationsFilterComposer>(c, &SelectorHandlerRelationsTable::selectorName,
                                                                                    &SelectorHandlerRelation::selectorName, names);
        QHash<QString, QList<SelectorHandlerGroupRelation>> groups;
        if (hooks.selectorHandlerGroupRelations)
            groups = detail::rowsByColumn<SelectorHandlerGroupRelationsFilterComposer>(
                c, &SelectorHandlerGroupRelationsTable::selectorName, &SelectorHandlerGroupRelation::selectorName, names);
        QHash<QString, QList<SelectorSubscriptionRelation>> subscriptions;
        if (hooks.selectorSubscriptionRelations)
            subscriptions = detail::rowsByColumn<SelectorSubscriptionRelationsFilterComposer>(
                c, &SelectorSubscriptionRelationsTable::selectorName, &SelectorSubscriptionRelation::selectorName, names);
        QList<References> references;
        for (const HandlerSelector& row : rows)
            references.push_back({&db, row.name, handlers.value(row.name), groups.value(row.name), subscriptions.value(row.name)});
        return references;
    }
};

// A relation row with the two rows it links.
#define KALIRO_RELATION_ENDS(Composer, RelationRow, FirstComposer, FirstRow, FirstKey, first, SecondComposer, SecondRow, SecondKey, \
                             second)                                                                                             \
    template <>                                                                                                                  \
    struct RelatedRows<Composer> {                                                                                               \
        struct Hooks {                                                                                                           \
            bool first = false;                                                                                                  \
            bool second = false;                                                                                                 \
        };                                                                                                                       \
        struct References {                                                                                                      \
            std::optional<FirstRow> first;                                                                                       \
            std::optional<SecondRow> second;                                                                                     \
        };                                                                                                                       \
        static QList<References> fetch(Connection& c, AppDatabase&, const QList<RelationRow>& rows, const Hooks& hooks)          \
        {                                                                                                                        \
            QHash<decltype(FirstRow::FirstKey), QList<FirstRow>> firsts;                                                         \
            if (hooks.first)                                                                                                     \
                firsts = detail::rowsByColumn<FirstComposer>(c, &FirstComposer::Table::FirstKey, &FirstRow::FirstKey,            \
                                                             detail::keysOf(rows, &RelationRow::first));                         \
            QHash<decltype(SecondRow::SecondKey), QList<SecondRow>> seconds;                                                     \
            if (hooks.second)                                                                                                    \
                seconds = detail::rowsByColumn<SecondComposer>(c, &SecondComposer::Table::SecondKey, &SecondRow::SecondKey,      \
                                                               detail::keysOf(rows, &RelationRow::second));                      \
            QList<References> references;                                                                                        \
            for (const RelationRow& row : rows)                                                                                  \
                references.push_back({detail::parentOf(firsts, row.first), detail::parentOf(seconds, row.second)});              \
            return references;                                                                                                   \
        }                                                                                                                        \
    };

KALIRO_RELATION_ENDS(OutboundHandlerGroupRelationsFilterComposer, OutboundHandlerGroupRelation, OutboundHandlerGroupsFilterComposer,
                     OutboundHandlerGroup, name, groupName, OutboundHandlersFilterComposer, OutboundHandler, id, handlerId)
KALIRO_RELATION_ENDS(SelectorHandlerRelationsFilterComposer, SelectorHandlerRelation, HandlerSelectorsFilterComposer, HandlerSelector,
                     name, selectorName, OutboundHandlersFilterComposer, OutboundHandler, id, handlerId)
KALIRO_RELATION_ENDS(SelectorHandlerGroupRelationsFilterComposer, SelectorHandlerGroupRelation, HandlerSelectorsFilterComposer,
                     HandlerSelector, name, selectorName, OutboundHandlerGroupsFilterComposer, OutboundHandlerGroup, name, groupName)
KALIRO_RELATION_ENDS(SelectorSubscriptionRelationsFilterComposer, SelectorSubscriptionRelation, HandlerSelectorsFilterComposer,
                     HandlerSelector, name, selectorName, SubscriptionsFilterComposer, Subscription, id, subscriptionId)
#undef KALIRO_RELATION_ENDS

}  // namespace kaliro::store
