/*
 * Reads the set tables through SetDao, checking the row counts of a new database and that a stored
 * list of rule URLs comes back while a NULL gives an empty optional.
 */
#include "app/store/dao/set_dao.h"
#include "app/store/dao/tests/dao_fixture.h"

namespace kaliro::store::daotest {
namespace {

class SetDaoTest : public DaoTest {};

TEST_F(SetDaoTest, ReadsTheBuiltInSetsOfANewDatabase)
{
    const SetDao sets(db());
    // These counts cover the default rows alone and change with them.
    EXPECT_EQ(get(sets.atomicDomainSets()).size(), 6);
    EXPECT_EQ(get(sets.appSets()).size(), 2);
    EXPECT_EQ(get(sets.atomicIpSets()).size(), 5);
}

TEST_F(SetDaoTest, RuleUrlsComeBackAsStored)
{
    AtomicIpSetsCompanion withUrls;
    withUrls.name = QStringLiteral("clash");
    withUrls.clashRuleUrls = std::optional<QStringList>(QStringList{QStringLiteral("https://r.example/1"), QStringLiteral("https://r.example/2")});
    get(managers().atomicIpSets().insert(withUrls));

    // The built-in sets pass through this loop too and supply the NULL cases.
    for (const AtomicIpSet& set : get(SetDao(db()).atomicIpSets())) {
        SCOPED_TRACE(set.name.toStdString());
        if (set.name == QStringLiteral("clash"))
            EXPECT_EQ(set.clashRuleUrls->size(), 2);
        else
            EXPECT_FALSE(set.clashRuleUrls.has_value()) << "NULL reads as no list";
    }
}

}  // namespace
}  // namespace kaliro::store::daotest
