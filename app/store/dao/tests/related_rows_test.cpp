/*
 * Reads rows through withRelated() and checks the related rows that arrive beside them. A Hooks
 * value picks the relations to fetch along with the read, and their rows land in the result's
 * references. Accessors such as cidrs() give a narrowed manager instead, which takes a further
 * read. The tests cover one-to-many relations, foreign keys to a single parent, and reads that
 * match nothing.
 */
#include "app/store/dao/outbound_handler_dao.h"
#include "app/store/dao/related_rows.h"
#include "app/store/dao/tests/dao_fixture.h"

namespace kaliro::store::daotest {
namespace {

class RelatedRowsTest : public DaoTest {
protected:
    void addIpSet(const QString& name, int networks)
    {
        AtomicIpSetsCompanion set;
        set.name = name;
        get(managers().atomicIpSets().insert(set));
        QList<CidrsCompanion> cidrs;
        for (int i = 0; i < networks; ++i) {
            CidrMessage cidr;
            // The braces list four chars, so the zero byte is kept; a C string would end at it.
            cidr.set_ip(std::string{char(10), char(i), 0, 1});
            cidr.set_prefix(32);
            CidrsCompanion c;
            c.ipSetName = name;
            c.cidr = cidr;
            cidrs << c;
        }
        get(managers().cidrs().insertAll(cidrs));
    }
};

TEST_F(RelatedRowsTest, EverySetGetsItsOwnMembers)
{
    addIpSet(QStringLiteral("two"), 2);
    addIpSet(QStringLiteral("one"), 1);
    RelatedRows<AtomicIpSetsFilterComposer>::Hooks hooks;
    hooks.cidrs = true;
    for (const auto& result : get(withRelated(managers().atomicIpSets(), hooks).getAll())) {
        SCOPED_TRACE(result.row.name.toStdString());
        const QList<Cidr> fetched = result.references.fetchedCidrs;
        // The read also returns the sets a new database starts with, and those must come back with
        // 0 networks.
        const qsizetype expected = result.row.name == QStringLiteral("two") ? 2 : result.row.name == QStringLiteral("one") ? 1 : 0;
        EXPECT_EQ(fetched.size(), expected);
        for (const Cidr& cidr : fetched)
            EXPECT_EQ(cidr.ipSetName, result.row.name);
        EXPECT_EQ(get(result.references.cidrs().getAll()).size(), expected) << "the accessor's manager is narrowed to the same rows";
    }

    // Without the hook nothing is fetched, but the accessor still narrows.
    const auto plain = get(withRelated(managers().atomicIpSets()).where([](const auto& f) { return f.name == QStringLiteral("two"); }).getOne());
    EXPECT_TRUE(plain.references.fetchedCidrs.isEmpty());
    EXPECT_EQ(get(plain.references.cidrs().getAll()).size(), 2);
}

TEST_F(RelatedRowsTest, AForwardRelationGivesTheParentOrNone)
{
    OutboundHandlerDao dao(db());
    SubscriptionsCompanion sub;
    sub.name = QStringLiteral("s");
    sub.link = QStringLiteral("https://sub.example/");
    sub.lastUpdate = 1;
    sub.lastSuccessUpdate = 1;
    const Subscription subscription = get(dao.insertSubscription(sub));
    HandlerConfig config;
    config.mutable_outbound()->set_tag("n");
    // Both handlers share one config and only this one gets a subId, so the loop below meets a
    // filled and an empty foreign key.
    OutboundHandler fromSub(config);
    fromSub.subId = subscription.id;
    get(dao.insertNodesIntoGroup({fromSub, OutboundHandler(config)}, QStringLiteral("g")));

    RelatedRows<OutboundHandlersFilterComposer>::Hooks hooks;
    hooks.subId = true;
    hooks.outboundHandlerGroupRelations = true;
    const auto results = get(withRelated(managers().outboundHandlers(), hooks).getAll());
    ASSERT_EQ(results.size(), 2);
    for (const auto& result : results) {
        if (result.row.subId)
            EXPECT_EQ(result.references.subId->link, subscription.link);
        else
            EXPECT_FALSE(result.references.subId.has_value());
        // An assertion that ends the test, because front() on an empty list is undefined.
        ASSERT_EQ(result.references.fetchedOutboundHandlerGroupRelations.size(), 1);
        EXPECT_EQ(result.references.fetchedOutboundHandlerGroupRelations.front().groupName, QStringLiteral("g"));
    }

    // Seen from the relation table, both foreign keys lead to a single parent, and handlerId must
    // bring the handler whose id the same row holds.
    RelatedRows<OutboundHandlerGroupRelationsFilterComposer>::Hooks ends;
    ends.groupName = true;
    ends.handlerId = true;
    const auto relation = get(withRelated(OutboundHandlerGroupRelationsTableManager(db()), ends).getAll());
    ASSERT_EQ(relation.size(), 2);
    EXPECT_EQ(relation.front().references.groupName->name, QStringLiteral("g"));
    EXPECT_EQ(relation.front().references.handlerId->id, relation.front().row.handlerId);
}

TEST_F(RelatedRowsTest, AnEmptyResultReadsNothingMore)
{
    RelatedRows<HandlerSelectorsFilterComposer>::Hooks hooks;
    // All three relations are requested, so the empty result has to get through each of these
    // hooks.
    hooks.selectorHandlerRelations = hooks.selectorHandlerGroupRelations = hooks.selectorSubscriptionRelations = true;
    const auto none = withRelated(managers().handlerSelectors(), hooks).where([](const auto& f) { return f.name == QStringLiteral("missing"); });
    EXPECT_TRUE(get(none.getAll()).isEmpty());
    EXPECT_FALSE(get(none.getOneOrNone()).has_value());
    // The same empty match is an empty optional for getOneOrNone() but an error for getOne().
    EXPECT_TRUE(isNoElement(failure(none.getOne())));

    // The test inserts no selector, so this row has to be in the fixture's database already.
    const auto proxy = get(withRelated(managers().handlerSelectors(), hooks).where([](const auto& f) { return f.name == QStringLiteral("代理"); }).getOne());
    EXPECT_TRUE(proxy.references.fetchedSelectorHandlerRelations.isEmpty());
    EXPECT_TRUE(get(proxy.references.selectorSubscriptionRelations().getAll()).isEmpty());
}

}  // namespace
}  // namespace kaliro::store::daotest
