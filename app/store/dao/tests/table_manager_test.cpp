/*
 * Exercises the table managers on the fixture's SQLite database: narrowing, the insert variants,
 * update, replace, delete, transactions, change reports and watches. The free functions build
 * values with just the columns a test needs, and addIpSets() and cidrsOf() supply the sets and the
 * narrowed network reads that many tests start from. Overloads that take a Connection run inside a
 * transaction body or a write handed to changesOf(); the outcome of the others is unpacked with
 * get() or failure(). Expected counts often include the default rows of a new database.
 */
#include "app/store/dao/tests/dao_fixture.h"

#include <sqlite3.h>

namespace kaliro::store::daotest {
namespace {

// The tag is a marker: tests store "first" and "second", or "before" and "after", and read rule 0
// back to see which write is in the table.
RouterConfig routerWithRule(const char* tag)
{
    RouterConfig config;
    config.add_rules()->set_outboundtag(tag);
    return config;
}

CustomRouteModesCompanion routeMode(const QString& name, const char* ruleTag = "direct")
{
    CustomRouteModesCompanion c;
    c.name = name;
    c.routerConfig = routerWithRule(ruleTag);
    return c;
}

CidrMessage cidr(unsigned char lastByte, int prefix = 32)
{
    CidrMessage m;
    // The cast is needed because braces reject narrowing an unsigned char variable to a char that
    // may be signed. A lastByte of 7 gives 10.0.0.7.
    const char ip[4] = {10, 0, 0, char(lastByte)};
    // The explicit length keeps the zero bytes; read as a C string, the address would stop after
    // the 10.
    m.set_ip(std::string(ip, 4));
    m.set_prefix(prefix);
    return m;
}

CidrsCompanion cidrIn(const QString& set, unsigned char lastByte)
{
    CidrsCompanion c;
    c.ipSetName = set;
    c.cidr = cidr(lastByte);
    return c;
}

GeoDomainsCompanion domainIn(const QString& set, const char* value)
{
    // Only the value is set, so the message's other fields keep their protobuf defaults.
    GeoDomainMessage domain;
    domain.set_value(value);
    GeoDomainsCompanion c;
    c.domainSetName = set;
    c.geoDomain = domain;
    return c;
}

AtomicIpSetsCompanion ipSet(const QString& name)
{
    AtomicIpSetsCompanion c;
    c.name = name;
    return c;
}

AtomicDomainSetsCompanion domainSet(const QString& name)
{
    AtomicDomainSetsCompanion c;
    c.name = name;
    return c;
}

class TableManagerTest : public DaoTest {
protected:
    // Two IP sets, "A" with two networks and "B" with one, beside the default rows.
    void addIpSets()
    {
        const auto sets = managers().atomicIpSets();
        get(sets.insert(ipSet(QStringLiteral("A"))));
        get(sets.insert(ipSet(QStringLiteral("B"))));
        get(managers().cidrs().insertAll({cidrIn(QStringLiteral("A"), 1), cidrIn(QStringLiteral("A"), 2), cidrIn(QStringLiteral("B"), 3)}));
    }
    CidrsTableManager cidrsOf(const QString& set)
    {
        // The condition is on the parent set's name, reached through the foreign key. The outer
        // filter holds its own copy of the name and the inner one borrows it. An unknown name
        // gives a manager that matches no rows, not an error.
        return managers().cidrs().where([set](const auto& f) { return f.ipSet([&](const auto& s) { return s.name == set; }); });
    }
};

TEST_F(TableManagerTest, NarrowingMakesIndependentManagersAndAndsConditions)
{
    const auto modes = managers().customRouteModes();
    const qint64 a = get(modes.insert(routeMode(QStringLiteral("a"))));
    const qint64 b = get(modes.insert(routeMode(QStringLiteral("b"))));

    // where() returns a new manager and leaves modes as it was, so onlyA and onlyB can both start
    // from the same base.
    const auto onlyA = modes.where([](const auto& f) { return f.name == QStringLiteral("a"); });
    const auto onlyB = modes.where([](const auto& f) { return f.name == QStringLiteral("b"); });
    EXPECT_EQ(get(onlyA.getOne()).id, a);
    EXPECT_EQ(get(onlyB.getOne()).id, b);
    EXPECT_EQ(get(modes.getAll()).size(), 2) << "the unnarrowed manager still reads every row";

    EXPECT_EQ(get(onlyA.where([a](const auto& f) { return f.id == a; }).getAll()).size(), 1);
    // Row b exists, so a result here would mean that the second condition had replaced the first
    // or been joined to it with OR.
    EXPECT_TRUE(get(onlyA.where([b](const auto& f) { return f.id == b; }).getAll()).isEmpty()) << "both conditions must hold";
}

TEST_F(TableManagerTest, GetOneAndGetOneOrNoneCountTheMatchingRows)
{
    addIpSets();
    struct Case {
        const char* set;
        // How many networks the set holds, which decides the outcome expected below.
        int rows;
    };
    for (const Case& c : {Case{"none", 0}, Case{"B", 1}, Case{"A", 2}}) {
        SCOPED_TRACE(c.set);
        const auto manager = cidrsOf(QLatin1String(c.set));
        // Both errors are taken for each case but read only where a failure is expected: this one
        // for 0 and 2 rows, oneOrNone for 2.
        const StoreError one = failure(manager.getOne());
        const StoreError oneOrNone = failure(manager.getOneOrNone());
        switch (c.rows) {
        case 0:
            EXPECT_TRUE(isNoElement(one)) << one.message().toStdString();
            EXPECT_FALSE(get(manager.getOneOrNone()).has_value());
            break;
        case 1:
            EXPECT_EQ(get(manager.getOne()).ipSetName, QStringLiteral("B"));
            EXPECT_TRUE(get(manager.getOneOrNone()).has_value());
            break;
        // With two matches both calls fail rather than pick a row.
        default:
            EXPECT_TRUE(isTooManyElements(one)) << one.message().toStdString();
            EXPECT_TRUE(isTooManyElements(oneOrNone)) << oneOrNone.message().toStdString();
        }
    }
}

TEST_F(TableManagerTest, InsertFillsDefaultsAndAClashStoresNothing)
{
    const auto modes = managers().customRouteModes();
    const qint64 id = get(modes.insert(routeMode(QStringLiteral("mine"))));
    const CustomRouteMode row = get(modes.where([id](const auto& f) { return f.id == id; }).getOne());
    EXPECT_EQ(row.name, QStringLiteral("mine"));
    // routeMode() leaves dnsRules unset, and a protobuf message with no fields set serializes to 0
    // bytes.
    EXPECT_EQ(row.dnsRules->ByteSizeLong(), 0u) << "dns_rules takes its default, the empty message";

    // Only the name repeats; the other rule tag shows that the clash does not depend on the rest
    // of the row.
    const StoreError clash = failure(modes.insert(routeMode(QStringLiteral("mine"), "other")));
    EXPECT_EQ(clash.extendedCode(), SQLITE_CONSTRAINT_UNIQUE);
    EXPECT_EQ(get(modes.getAll()).size(), 1);

    // A default set already has this name. The name is the primary key here, while a route mode
    // has an id and a merely unique name, so the two clashes give different extended codes.
    const StoreError existingSet = failure(managers().atomicIpSets().insert(ipSet(QStringLiteral("私有"))));
    EXPECT_EQ(existingSet.extendedCode(), SQLITE_CONSTRAINT_PRIMARYKEY);
}

TEST_F(TableManagerTest, InsertOrIgnoreGivesTheNewRowOrNoneAndKeepsTheStoredOne)
{
    const auto modes = managers().customRouteModes();
    // The result is the stored row with its generated id, whereas insert() gives the id alone.
    const std::optional<CustomRouteMode> created = get(modes.insertOrIgnore(routeMode(QStringLiteral("m"), "first")));
    ASSERT_TRUE(created.has_value());
    EXPECT_EQ(created->routerConfig->rules(0).outboundtag(), "first");
    EXPECT_GT(created->id, 0);

    // The empty optional is how the caller learns that the name was taken; no error is raised.
    EXPECT_FALSE(get(modes.insertOrIgnore(routeMode(QStringLiteral("m"), "second"))).has_value());
    const QList<CustomRouteMode> rows = get(modes.getAll());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.front().routerConfig->rules(0).outboundtag(), "first");
}

TEST_F(TableManagerTest, UpsertOverwritesTheGivenColumnsOfAnExistingSet)
{
    const auto sets = managers().appSets();
    AppSetsCompanion values;
    // This is one of the two default app sets, so the upsert meets an existing row and overwrites
    // its URLs.
    values.name = QStringLiteral("代理");
    values.clashRuleUrls = std::optional<QStringList>(QStringList{QStringLiteral("https://rules.example/a.yaml")});
    const std::optional<AppSet> row = get(sets.upsert(values));
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->clashRuleUrls, std::optional<QStringList>(QStringList{QStringLiteral("https://rules.example/a.yaml")}));

    // An unused name takes the insert path, so the count goes from 2 to 3.
    values.name = QStringLiteral("new");
    get(sets.upsert(values));
    EXPECT_EQ(get(sets.getAll()).size(), 3) << "the two default sets and the new one";
}

TEST_F(TableManagerTest, InsertAllKeepsAllOrNothing)
{
    get(managers().atomicDomainSets().insert(domainSet(QStringLiteral("D"))));
    const auto domains = managers().geoDomains();
    get(domains.insert(domainIn(QStringLiteral("D"), "taken.example")));

    // The clashing row stands last, so the two before it would remain if the batch were not undone
    // as a whole. Only the taken.example stored earlier is left.
    const StoreError clash = failure(domains.insertAll(
        {domainIn(QStringLiteral("D"), "one.example"), domainIn(QStringLiteral("D"), "two.example"), domainIn(QStringLiteral("D"), "taken.example")}));
    EXPECT_EQ(clash.extendedCode(), SQLITE_CONSTRAINT_UNIQUE);
    EXPECT_EQ(count("geo_domains"), 1) << "none of the batch stays";

    // A batch that skips duplicates one by one instead.
    get(managers().atomicIpSets().insert(ipSet(QStringLiteral("A"))));
    get(managers().cidrs().insertAll({cidrIn(QStringLiteral("A"), 1), cidrIn(QStringLiteral("A"), 1), cidrIn(QStringLiteral("A"), 2)},
                                     InsertMode::ignore));
    // Of the three networks given, the second repeats the first and is skipped, which leaves 2.
    EXPECT_EQ(get(cidrsOf(QStringLiteral("A")).getAll()).size(), 2);

    // A value set the check refuses stops the batch before any statement.
    GeoDomainsCompanion noSet;
    noSet.geoDomain = GeoDomainMessage();
    // The valid row comes first, so the unchanged count below shows that it was not kept when
    // noSet, which names no domain set, was refused.
    const StoreError refused = failure(domains.insertAll({domainIn(QStringLiteral("D"), "fine.example"), noSet}));
    EXPECT_TRUE(refused.message().contains(QLatin1String("domainSetName: This value was required, but isn't present")))
        << refused.message().toStdString();
    EXPECT_EQ(count("geo_domains"), 1);
}

TEST_F(TableManagerTest, UpdateSetsOnlyTheGivenColumnsOfTheSelectedRows)
{
    const auto modes = managers().customRouteModes();
    const qint64 id = get(modes.insert(routeMode(QStringLiteral("keep"), "before")));
    // Builds a freshly narrowed manager for the given id, so the same helper serves the matching
    // and the missing row.
    const auto byId = [&](qint64 which) { return modes.where([which](const auto& f) { return f.id == which; }); };

    // The name stays unset in this value set, which is what keeps "keep" in the row after the
    // update.
    CustomRouteModesCompanion change;
    change.routerConfig = routerWithRule("after");
    DnsRules rules;
    // One empty rule is enough to tell the new dnsRules from the default, which has none.
    rules.add_rules();
    change.dnsRules = rules;
    EXPECT_EQ(get(byId(id).update(change)), 1);
    const CustomRouteMode row = get(byId(id).getOne());
    EXPECT_EQ(row.name, QStringLiteral("keep"));
    EXPECT_EQ(row.routerConfig->rules(0).outboundtag(), "after");
    EXPECT_EQ(row.dnsRules->rules_size(), 1);

    // The table holds a single row, so id + 100 matches nothing; the update then reports 0 rows
    // and does not fail.
    EXPECT_EQ(get(byId(id + 100).update(change)), 0);
    EXPECT_EQ(get(byId(id).update(CustomRouteModesCompanion())), 0) << "an empty value set writes nothing";
}

TEST_F(TableManagerTest, UpdateAndDeleteWithoutAConditionAreRefused)
{
    const auto modes = managers().customRouteModes();
    get(modes.insert(routeMode(QStringLiteral("m"))));
    CustomRouteModesCompanion rename;
    rename.name = QStringLiteral("everything");
    // modes carries no where() condition, and the refusal names the table concerned.
    EXPECT_TRUE(failure(modes.update(rename)).message().startsWith(QLatin1String("Refused to update every row of custom_route_modes")));
    EXPECT_TRUE(failure(modes.remove()).message().startsWith(QLatin1String("Refused to delete every row of custom_route_modes")));
    // Reads need no condition. getOne() succeeds only if exactly one row is there, so this line
    // shows that neither refused call changed the table.
    EXPECT_EQ(get(modes.getOne()).name, QStringLiteral("m"));
}

TEST_F(TableManagerTest, AConditionThroughAForeignKeyNarrowsReadsAndDeletesAlike)
{
    addIpSets();
    get(managers().atomicIpSets().insert(ipSet(QStringLiteral("empty"))));
    EXPECT_EQ(get(cidrsOf(QStringLiteral("A")).getAll()).size(), 2);
    EXPECT_TRUE(get(cidrsOf(QStringLiteral("empty")).getAll()).isEmpty());

    // remove() uses the same condition through the parent set and returns the number of rows
    // deleted: 2 of the 3, leaving the network of B.
    EXPECT_EQ(get(cidrsOf(QStringLiteral("A")).remove()), 2);
    const QList<Cidr> left = get(managers().cidrs().getAll());
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.front().ipSetName, QStringLiteral("B"));
}

TEST_F(TableManagerTest, OutsideTextsAreBoundAsValues)
{
    addIpSets();
    // Pasted into a quoted comparison, the first text would make the condition true for every row.
    // Bound as a value it is just a set name that no row has, so reads are empty and deletes count
    // 0.
    for (const char* hostile : {"A' OR '1'='1", "\" OR 1=1 --", "A); DELETE FROM cidrs; --"}) {
        SCOPED_TRACE(hostile);
        EXPECT_TRUE(get(cidrsOf(QLatin1String(hostile)).getAll()).isEmpty());
        EXPECT_EQ(get(cidrsOf(QLatin1String(hostile)).remove()), 0);
        EXPECT_EQ(get(managers().atomicIpSets().where([&](const auto& f) { return f.name == QLatin1String(hostile); }).remove()), 0);
    }
    EXPECT_EQ(count("cidrs"), 3);
}

TEST_F(TableManagerTest, RemoveByIdDeletesThatRowOnly)
{
    addIpSets();
    // The ids are generated by the database, so they have to be read before one can be removed.
    const QList<Cidr> before = get(cidrsOf(QStringLiteral("A")).getAll());
    EXPECT_EQ(get(managers().cidrs().removeById(before.front().id)), 1);
    // Removing the same id again gives a count of 0, not an error.
    EXPECT_EQ(get(managers().cidrs().removeById(before.front().id)), 0);
    EXPECT_EQ(count("cidrs"), 2);
}

TEST_F(TableManagerTest, EachWriteReportsItsTableAndKind)
{
    addIpSets();
    const auto sets = managers().atomicIpSets();
    const auto setA = sets.where([](const auto& f) { return f.name == QStringLiteral("A"); });
    const auto nothing = sets.where([](const auto& f) { return f.name == QStringLiteral("missing"); });
    AtomicIpSetsCompanion inverse;
    inverse.inverse = true;
    const QString table = QStringLiteral("atomic_ip_sets");
    struct Case {
        const char* name;
        std::function<void(Connection&)> write;
        // A set of table and kind pairs, not of rows: insertAll stores two rows and still expects
        // a single entry.
        QSet<TableChange> expected;
    };
    // "update" stands before "delete" because both act on set A. The two cases that match no row
    // expect an empty set, just like the read.
    const Case cases[] = {
        {"insert", [&](Connection& c) { sets.insert(c, ipSet(QStringLiteral("C"))); }, {{table, ChangeKind::insert}}},
        {"insertAll", [&](Connection& c) { sets.insertAll(c, {ipSet(QStringLiteral("D")), ipSet(QStringLiteral("E"))}); },
         {{table, ChangeKind::insert}}},
        {"update", [&](Connection& c) { setA.update(c, inverse); }, {{table, ChangeKind::update}}},
        {"update of no row", [&](Connection& c) { nothing.update(c, inverse); }, {}},
        {"delete of no row", [&](Connection& c) { nothing.remove(c); }, {}},
        {"delete", [&](Connection& c) { setA.remove(c); }, {{table, ChangeKind::delete_}}},
        {"read", [&](Connection& c) { sets.getAll(c); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Deleting A also removes its networks by cascade, yet the expected changes name only
        // atomic_ip_sets. The next test checks that watchers of the networks are told all the
        // same.
        EXPECT_EQ(changesOf(c.write), c.expected);
    }
}

TEST_F(TableManagerTest, DeletingASetTellsTheWatchersOfItsItems)
{
    addIpSets();
    WatchRecorder<AtomicIpSet> setWatch(managers().atomicIpSets().watch());
    WatchRecorder<Cidr> cidrWatch(cidrsOf(QStringLiteral("A")).watch());
    // Each watch first delivers the current rows. Waiting for that before the delete means that
    // the second delivery can be put down to the delete.
    ASSERT_TRUE(setWatch.waitFor(1));
    ASSERT_TRUE(cidrWatch.waitFor(1));
    EXPECT_EQ(cidrWatch.rows.size(), 2);

    EXPECT_EQ(get(managers().atomicIpSets().where([](const auto& f) { return f.name == QStringLiteral("A"); }).remove()), 1);
    ASSERT_TRUE(setWatch.waitFor(2));
    ASSERT_TRUE(cidrWatch.waitFor(2)) << "the cascade reaches the items' watchers";
    EXPECT_TRUE(cidrWatch.rows.isEmpty());
    EXPECT_EQ(count("cidrs"), 1);

    // A delete that matches nothing tells nobody.
    EXPECT_EQ(get(managers().atomicIpSets().where([](const auto& f) { return f.name == QStringLiteral("A"); }).remove()), 0);
    // Still two deliveries on each watch: the initial rows and those after the first delete.
    EXPECT_EQ(setWatch.settle(), 2);
    EXPECT_EQ(cidrWatch.settle(), 2);
}

TEST_F(TableManagerTest, AFilteredWatchFollowsItsRowsOnly)
{
    addIpSets();
    WatchRecorder<Cidr> watchA(cidrsOf(QStringLiteral("A")).watch());
    ASSERT_TRUE(watchA.waitFor(1));
    get(managers().cidrs().insert(cidrIn(QStringLiteral("A"), 9)));
    ASSERT_TRUE(watchA.waitFor(2));
    // The two networks from addIpSets() and the one just added.
    EXPECT_EQ(watchA.rows.size(), 3);
    get(managers().cidrs().insert(cidrIn(QStringLiteral("B"), 9)));
    // Only the rows are compared after this wait, not the number of deliveries, so a repeated
    // delivery of the same three rows would pass.
    watchA.settle();
    EXPECT_EQ(watchA.rows.size(), 3) << "rows of another set never appear";

    // Renaming the set moves its items by the cascade; the watch of the old name empties.
    AtomicIpSetsCompanion rename;
    rename.name = QStringLiteral("A2");
    get(managers().atomicIpSets().where([](const auto& f) { return f.name == QStringLiteral("A"); }).update(rename));
    // Waits for the content and not for a delivery number, since the insert into B may or may not
    // have caused one.
    ASSERT_TRUE(testenv::waitUntil([&] { return watchA.rows.isEmpty(); }));
    EXPECT_EQ(get(cidrsOf(QStringLiteral("A2")).getAll()).size(), 3);
}

TEST_F(TableManagerTest, ATransactionBodyCommitsOrRollsBackAsOne)
{
    addIpSets();
    const DatabaseManagers m = managers();
    get(m.transaction([m](Connection& c) {
        // The set has to come first, because the network refers to it. Both go through the same
        // connection, so the network's insert sees the set before the commit.
        m.atomicIpSets().insert(c, ipSet(QStringLiteral("T")));
        m.cidrs().insertOrIgnore(c, cidrIn(QStringLiteral("T"), 7));
    }));
    EXPECT_EQ(get(cidrsOf(QStringLiteral("T")).getAll()).size(), 1);

    // The error thrown by the last insert leaves the body, undoes the transaction and comes out as
    // its result.
    const StoreError error = failure(m.transaction([m](Connection& c) {
        m.atomicIpSets().insert(c, ipSet(QStringLiteral("U")));
        m.cidrs().insert(c, cidrIn(QStringLiteral("U"), 7));
        m.cidrs().insert(c, cidrIn(QStringLiteral("U"), 7));  // the unique pair clashes
    }));
    EXPECT_EQ(error.extendedCode(), SQLITE_CONSTRAINT_UNIQUE);
    // The set and its first network had been inserted without error, so their absence shows the
    // rollback.
    EXPECT_TRUE(get(m.atomicIpSets().where([](const auto& f) { return f.name == QStringLiteral("U"); }).getAll()).isEmpty());
    EXPECT_TRUE(get(cidrsOf(QStringLiteral("U")).getAll()).isEmpty());
}

TEST_F(TableManagerTest, ReplaceWritesTheWholeRowOverItsKey)
{
    const auto servers = managers().sshServers();
    SshServersCompanion values;
    values.name = QStringLiteral("box");
    values.address = QStringLiteral("192.0.2.1");
    values.storageKey = QStringLiteral("server_box_1");
    values.country = std::optional<QString>(QStringLiteral("DE"));
    values.authMethod = AuthMethod::password;
    const qint64 id = get(servers.insert(values));
    const auto byId = servers.where([id](const auto& f) { return f.id == id; });

    // copyWith() is given a new name, address and login method; the id and storage key stay as
    // read, and the id is what lets replace() find the row.
    SshServer row = get(byId.getOne()).copyWith(QStringLiteral("renamed"), QStringLiteral("192.0.2.2"), AuthMethod::sshKey);
    // A full row has no unset columns, so an empty country is written, whereas a value set without
    // it would leave "DE" in place.
    row.country = std::nullopt;
    get(servers.replace(row));
    const SshServer stored = get(byId.getOne());
    EXPECT_EQ(stored.name, QStringLiteral("renamed"));
    EXPECT_EQ(stored.storageKey, QStringLiteral("server_box_1"));
    EXPECT_EQ(stored.authMethod, AuthMethod::sshKey);
    EXPECT_FALSE(stored.country.has_value()) << "a null of the row is written as NULL";
    // A count of 1 shows that the row was overwritten and no second one added.
    EXPECT_EQ(count("ssh_servers"), 1);
}

}  // namespace
}  // namespace kaliro::store::daotest
