#include "store_fixture.h"

#include <latch>
#include <thread>
#include <vector>

namespace kaliro::store::testing {
namespace {

using ConnectionTest = StoreTest;

GeositeConfig geosite(const char* code)
{
    GeositeConfig config;
    config.add_codes(code);
    return config;
}

SubscriptionsCompanion subscription(const QString& name, const QString& link)
{
    SubscriptionsCompanion c;
    c.name = name;
    c.link = link;
    c.lastUpdate = 1;
    c.lastSuccessUpdate = 1;
    return c;
}

OutboundHandlersCompanion node(const char* address, std::optional<qint64> subId = std::nullopt, double speed = 0)
{
    HandlerConfig config;
    config.mutable_outbound()->set_address(address);
    OutboundHandlersCompanion c;
    c.config = config;
    c.subId = subId;
    c.speed = speed;
    return c;
}

TEST_F(ConnectionTest, InsertModesMeetAnExistingRowAsDocumented)
{
    AtomicDomainSetsTable t;
    struct Case {
        InsertMode mode;
        int extendedCode;  // 0: succeeds
        const char* code;
        bool bloomFilter;
        std::optional<QStringList> urls;
    };
    const Case cases[] = {
        {InsertMode::plain, 1555, "cn", true, QStringList{"u"}},  // SQLITE_CONSTRAINT_PRIMARYKEY, row untouched
        {InsertMode::ignore, 0, "cn", true, QStringList{"u"}},
        {InsertMode::replace, 0, "gfw", false, std::nullopt},  // rewritten: absent columns take their defaults
        {InsertMode::upsert, 0, "gfw", true, QStringList{"u"}},  // given columns only
    };
    AtomicDomainSetsCompanion incoming;
    incoming.name = QStringLiteral("CN");
    incoming.geositeConfig = geosite("gfw");
    // Alone, and in a batch between two new rows, which stay exactly when the batch succeeds.
    AtomicDomainSetsCompanion before;
    before.name = QStringLiteral("A");
    AtomicDomainSetsCompanion after = before;
    after.name = QStringLiteral("B");
    for (const bool batch : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << (batch ? "batch " : "single ") << int(c.mode));
            get(db().transaction([](Connection& conn) {
                conn.remove(Query<AtomicDomainSetsTable>());
                AtomicDomainSetsCompanion existing;
                existing.name = QStringLiteral("CN");
                existing.geositeConfig = geosite("cn");
                existing.useBloomFilter = true;
                existing.clashRuleUrls = QStringList{"u"};
                conn.insert(existing);
            }));
            const StoreError error =
                batch ? failure(db().transaction([=](Connection& conn) { conn.insertAll(QList{before, incoming, after}, c.mode); }))
                      : failure(db().insert(incoming, c.mode));
            EXPECT_EQ(error.extendedCode(), c.extendedCode);
            const AtomicDomainSet row = get(db().selectOne(Query<AtomicDomainSetsTable>().where(t.name == "CN")));
            EXPECT_EQ(row.geositeConfig->codes(0), c.code);
            EXPECT_EQ(row.useBloomFilter, c.bloomFilter);
            EXPECT_EQ(row.clashRuleUrls, c.urls);
            const qsizetype others = batch && c.extendedCode == 0 ? 2 : 0;
            EXPECT_EQ(get(db().select(Query<AtomicDomainSetsTable>())).size(), 1 + others);
        }
}

// A batch prepares its statement again whenever a value set gives other columns than
// the one before, and binds each value by position: no value of one row may reach
// another, absent columns take their defaults, and a rowid given is the row's.
TEST_F(ConnectionTest, BatchInsertsWriteEachValueSetAsGiven)
{
    get(db().insert(subscription("s", "https://h/1")));
    auto withCountry = [](OutboundHandlersCompanion c, const char* country) {
        c.countryCode = QString::fromLatin1(country);
        c.selected = true;
        return c;
    };
    OutboundHandlersCompanion bare;
    bare.config = node("bare.example").config;
    const QList<OutboundHandlersCompanion> nodes = {
        node("a.example", 1, 5),
        node("a.example", std::nullopt, 5),  // the same shape: only the subscription differs
        withCountry(node("b.example", 1), "JP"),
        withCountry(node("b.example", 1), "JP"),  // every value equal to the row before
        node("c.example"),
        bare,
        node("d.example", 1, 7),
    };
    get(db().transaction([nodes](Connection& c) { c.insertAll(nodes); }));
    QStringList stored;
    for (const OutboundHandler& row : get(db().select(Query<OutboundHandlersTable>().orderBy(OutboundHandlersTable().id.asc()))))
        stored << QStringLiteral("%1 sub=%2 speed=%3 country=%4 selected=%5")
                      .arg(QString::fromStdString(row.config->outbound().address()),
                           row.subId ? QString::number(*row.subId) : QStringLiteral("null"))
                      .arg(row.speed)
                      .arg(row.countryCode)
                      .arg(int(row.selected));
    EXPECT_EQ(stored, (QStringList{"a.example sub=1 speed=5 country= selected=0", "a.example sub=null speed=5 country= selected=0",
                                   "b.example sub=1 speed=0 country=JP selected=1", "b.example sub=1 speed=0 country=JP selected=1",
                                   "c.example sub=null speed=0 country= selected=0", "bare.example sub=null speed=0 country= selected=0",
                                   "d.example sub=1 speed=7 country= selected=0"}));

    AtomicDomainSetsCompanion placed;
    placed.name = QStringLiteral("ten");
    placed.rowid = qint64(10);
    AtomicDomainSetsCompanion next;
    next.name = QStringLiteral("next");
    AtomicDomainSetsCompanion twenty = placed;
    twenty.name = QStringLiteral("twenty");
    twenty.rowid = qint64(20);
    get(db().transaction([=](Connection& c) { c.insertAll(QList{placed, next, twenty}); }));
    RawConnection raw(path());
    EXPECT_EQ(raw.integer("SELECT count(*) FROM atomic_domain_sets WHERE (rowid, name) IN (VALUES (10, 'ten'), (11, 'next'), (20, 'twenty'))"), 3);
}

TEST_F(ConnectionTest, ReturningInsertsGiveTheStoredRowWithItsDefaults)
{
    CustomRouteModesCompanion mode;
    mode.name = QStringLiteral("mine");
    mode.routerConfig = RouterConfig();
    const std::optional<CustomRouteMode> stored = get(db().insertReturning(mode));
    ASSERT_TRUE(stored);
    EXPECT_GT(stored->id, 0);
    EXPECT_EQ(stored->dnsRules->ByteSizeLong(), 0u);

    // The application fills the NOT NULL columns that have no SQL default.
    const std::optional<OutboundHandler> n = get(db().insertReturning(node("a.example")));
    ASSERT_TRUE(n);
    EXPECT_FALSE(n->selected);
    EXPECT_EQ(n->countryCode, "");
    EXPECT_EQ(n->serverIp, "");
    EXPECT_EQ(n->config->outbound().address(), "a.example");
    EXPECT_EQ(n->subId, std::nullopt);

    // Ignored: no row comes back, rowid 0.
    AtomicDomainSetsCompanion set;
    set.name = QStringLiteral("s");
    EXPECT_TRUE(get(db().insertReturning(set, InsertMode::ignore)));
    EXPECT_FALSE(get(db().insertReturning(set, InsertMode::ignore)));
    EXPECT_EQ(get(db().insert(set, InsertMode::ignore)), 0);

    // Storing "dns_rules" as the empty blob, not NULL.
    RawConnection raw(path());
    EXPECT_EQ(raw.integer("SELECT typeof(dns_rules) = 'blob' AND length(dns_rules) = 0 FROM custom_route_modes"), 1);
}

// One connection forms each statement text once per table, column set, mode and
// returned columns: statements of different shapes must never share a text, and the
// rowid must be the one of the row each statement wrote.
TEST_F(ConnectionTest, WritesOfDifferentShapesOnOneTableEachWriteWhatTheyGive)
{
    auto withWebsite = [](SubscriptionsCompanion c, const char* website) {
        c.website = QString::fromLatin1(website);
        return c;
    };
    auto withId = [](SubscriptionsCompanion c, qint64 id) {
        c.id = id;
        return c;
    };
    SubscriptionsCompanion description;
    description.description = QStringLiteral("d");
    struct Case {
        const char* name;
        std::function<qint64(Connection&)> write;
        qint64 rowid;
    };
    const QList<Case> cases = {
        {"plain", [&](Connection& c) { return c.insert(subscription("a", "https://h/1")); }, 1},
        {"plain, one more column", [&](Connection& c) { return c.insert(withWebsite(subscription("b", "https://h/2"), "w")); }, 2},
        {"plain, the first shape again", [&](Connection& c) { return c.insert(subscription("c", "https://h/3")); }, 3},
        {"returning, the first shape", [&](Connection& c) { return c.insertReturning(subscription("e", "https://h/5"))->id; }, 4},
        {"ignored right after a write", [&](Connection& c) { return c.insert(subscription("x", "https://h/1"), InsertMode::ignore); }, 0},
        {"upsert updating an older row", [&](Connection& c) {
             return c.insert(withId(subscription("b2", "https://h/2"), 2), InsertMode::upsert);
         }, 2},
        {"upsert with its own columns to set", [&](Connection& c) {
             return c.upsert(withId(subscription("c", "https://h/3"), 3), description);
         }, 3},
        {"replace", [&](Connection& c) { return c.insert(withId(subscription("a2", "https://h/1"), 1), InsertMode::replace); }, 1},
    };
    get(db().transaction([&](Connection& c) {
        for (const Case& test : cases)
            EXPECT_EQ(test.write(c), test.rowid) << test.name;
    }));

    QStringList stored;
    for (const Subscription& row : get(db().select(Query<SubscriptionsTable>().orderBy(SubscriptionsTable().id.asc()))))
        stored << QStringLiteral("%1 %2 website=%3 description=%4").arg(row.id).arg(row.name, row.website, row.description);
    EXPECT_EQ(stored, (QStringList{"1 a2 website= description=", "2 b2 website=w description=", "3 c website= description=d",
                                   "4 e website= description="}));
}

TEST_F(ConnectionTest, ConstraintViolationsCarryTheirExtendedCodes)
{
    get(db().insert(subscription("a", "https://h/1")));
    const StoreError unique = failure(db().insert(subscription("b", "https://h/1")));
    EXPECT_EQ(unique.extendedCode(), 2067);  // SQLITE_CONSTRAINT_UNIQUE
    EXPECT_TRUE(unique.message().contains("UNIQUE constraint failed: subscriptions.link")) << unique.message().toStdString();

    OutboundHandlerGroupRelationsCompanion relation;
    relation.groupName = QStringLiteral("missing");
    relation.handlerId = 1;
    EXPECT_EQ(failure(db().insert(relation)).extendedCode(), 787);  // SQLITE_CONSTRAINT_FOREIGNKEY: enforcement is on
}

TEST_F(ConnectionTest, UnreadableStoredValuesNameTableAndRow)
{
    get(db().run([](Connection&) {}));
    {
        RawConnection raw(path());
        ASSERT_EQ(raw.exec("INSERT INTO dns_servers (id, name, dns_server) VALUES (41, 'bad', x'ffffff')"), SQLITE_OK);
        ASSERT_EQ(raw.exec("INSERT INTO app_sets (name, clash_rule_urls) VALUES ('apps', '{\"a\": 1}')"), SQLITE_OK);
        ASSERT_EQ(raw.exec("INSERT INTO outbound_handlers (id, selected, country_code, sni, server_ip, config) "
                           "VALUES (17, 0, '', '', '', x'ffffff')"),
                  SQLITE_OK);
    }
    EXPECT_EQ(failure(db().select(Query<DnsServersTable>())).message(),
              "Cannot read column dns_server of dns_servers row 41: not a valid zuel.DnsServerConfig");
    // Node configurations are checked once a read has all its rows; an update that returns rows checks them too.
    const char* badNode = "Cannot read column config of outbound_handlers row 17: not a valid zuel.HandlerConfig";
    EXPECT_EQ(failure(db().select(Query<OutboundHandlersTable>())).message(), badNode);
    OutboundHandlersCompanion seen;
    seen.ping = 1;
    EXPECT_EQ(failure(db().updateReturning(Query<OutboundHandlersTable>().where(OutboundHandlersTable().id == 17), seen)).message(),
              badNode);
    EXPECT_TRUE(failure(db().select(Query<AppSetsTable>())).message().startsWith("Cannot read column clash_rule_urls of app_sets row 1: not a JSON array"));
}

// A read gives every row its own configuration and checks them once it has all the
// rows (rows whose bytes an earlier read found readable among them); of two unreadable
// rows it names the one read first. A read of thousands of rows shares the check with
// other threads: the rows and the ones named are the same.
class ConnectionReadCheckTest : public ConnectionTest, public ::testing::WithParamInterface<int> {};

TEST_P(ConnectionReadCheckTest, AReadGivesEveryRowItsConfigurationAndNamesTheFirstBadRow)
{
    const int count = GetParam();
    const int firstBad = 150;
    const int lastBad = count - 100;
    get(db().transaction([count](Connection& c) {
        for (int i = 0; i < count; ++i)
            c.insert(node(std::to_string(i).c_str()));
    }));
    const OutboundHandlersTable n;
    const Query<OutboundHandlersTable> ascending = Query<OutboundHandlersTable>().orderBy(n.id.asc());
    const QList<OutboundHandler> rows = get(db().select(ascending));
    ASSERT_EQ(rows.size(), count);
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(rows[i].config->outbound().address(), std::to_string(i)) << "row " << rows[i].id;

    {
        RawConnection raw(path());
        ASSERT_EQ(raw.exec(QStringLiteral("UPDATE outbound_handlers SET config = x'ffffff' WHERE id IN (%1, %2)").arg(firstBad).arg(lastBad).toUtf8().constData()),
                  SQLITE_OK);
    }
    const auto badRow = [](int id) {
        return QStringLiteral("Cannot read column config of outbound_handlers row %1: not a valid zuel.HandlerConfig").arg(id);
    };
    EXPECT_EQ(failure(db().select(ascending)).message(), badRow(firstBad));
    EXPECT_EQ(failure(db().select(Query<OutboundHandlersTable>().orderBy(n.id.desc()))).message(), badRow(lastBad));

    // The read that keeps what it can: every other row in its place, the two named.
    const ReadableRows<OutboundHandler> readable = get(db().run([ascending](Connection& c) { return c.selectReadable(ascending); }));
    ASSERT_EQ(readable.rows.size(), count - 2);
    for (const OutboundHandler& row : readable.rows) {
        ASSERT_NE(row.id, firstBad);
        ASSERT_NE(row.id, lastBad);
        ASSERT_EQ(row.config->outbound().address(), std::to_string(row.id - 1)) << "row " << row.id;
    }
    ASSERT_EQ(readable.unreadable.size(), 2u);
    EXPECT_EQ(readable.unreadable[0].error, badRow(firstBad));
    EXPECT_EQ(readable.unreadable[1].error, badRow(lastBad));
}
INSTANTIATE_TEST_SUITE_P(Rows, ConnectionReadCheckTest, ::testing::Values(500, 9000));

TEST_F(ConnectionTest, NodeRowsShareConfigurationsYetBehaveAsValues)
{
    get(db().insert(node("a")));
    get(db().insert(node("b")));
    OutboundHandler kept;
    {
        const QList<OutboundHandler> rows = get(db().select(Query<OutboundHandlersTable>().orderBy(OutboundHandlersTable().id.asc())));
        ASSERT_EQ(rows.size(), 2);
        kept = rows[1];
        OutboundHandler edited = rows[0];
        EXPECT_EQ(edited, rows[0]);
        edited.config.edit().mutable_outbound()->set_address("changed");
        EXPECT_EQ(rows[0].config->outbound().address(), "a") << "the change stays with the copy";
        EXPECT_EQ(edited.config->outbound().address(), "changed");
        EXPECT_NE(edited, rows[0]);
    }
    // The rest of the read is gone; the kept row still holds its configuration.
    EXPECT_EQ(kept.config->outbound().address(), "b");
    kept.config.edit().mutable_outbound()->set_port(1);
    EXPECT_EQ(kept.config->outbound().port(), 1u);
    get(db().run([kept](Connection& c) { c.replaceRow(kept); }));
    const OutboundHandlersTable n;
    EXPECT_EQ(get(db().selectOne(Query<OutboundHandlersTable>().where(n.id == kept.id))).config->outbound().port(), 1u);
}

// Rows keep the bytes they were read with: the core may write a configuration in
// another field order than this program's serializer, and a row written back (an
// edited test result, a moved node) must leave them as they were.
TEST_F(ConnectionTest, ReadConfigurationsAreStoredAgainAsReadAndCompareByContent)
{
    get(db().run([](Connection&) {}));
    {
        // outbound { port: 1 address: "a" }: the port first, where this program writes the address first.
        RawConnection raw(path());
        ASSERT_EQ(raw.exec("INSERT INTO outbound_handlers (id, selected, country_code, sni, server_ip, config) "
                           "VALUES (5, 0, '', '', '', x'0a0530012a0161')"),
                  SQLITE_OK);
    }
    const Query<OutboundHandlersTable> five = Query<OutboundHandlersTable>().where(OutboundHandlersTable().id == 5);
    OutboundHandler read = get(db().selectOne(five));
    EXPECT_EQ(read.config->outbound().address(), "a");
    EXPECT_EQ(read.config->outbound().port(), 1u);

    HandlerConfig same;
    same.mutable_outbound()->set_address("a");
    same.mutable_outbound()->set_port(1);
    HandlerConfig other = same;
    other.mutable_outbound()->set_port(2);
    OutboundHandler built = read;
    struct Case {
        const char* what;
        SharedMessage<HandlerConfig> config;
        bool equal;
    };
    const Case cases[] = {
        {"a copy of the row", read.config, true},
        {"the same row read again", get(db().selectOne(five)).config, true},
        {"the same message built here (other bytes)", same, true},
        {"another message", other, false},
    };
    for (const Case& c : cases) {
        built.config = c.config;
        EXPECT_EQ(built == read, c.equal) << c.what;
    }

    read.ping = 7;
    get(db().run([read](Connection& c) { c.replaceRow(read); }));
    RawConnection raw(path());
    EXPECT_EQ(raw.integer("SELECT ping = 7 AND hex(config) = '0A0530012A0161' FROM outbound_handlers WHERE id = 5"), 1);
    read.config.edit().mutable_outbound()->set_port(3);
    get(db().run([read](Connection& c) { c.replaceRow(read); }));
    EXPECT_EQ(get(db().selectOne(five)).config->outbound().port(), 3u) << "an edited configuration is serialized anew";
}

// The rows of a read reach the UI thread and the store's worker at once; the first
// use of a configuration, on whichever thread, parses it once for every holder.
TEST_F(ConnectionTest, AConfigurationFirstUsedOnSeveralThreadsIsOneMessage)
{
    get(db().insert(node("shared.example")));
    const OutboundHandler row = get(db().selectOne(Query<OutboundHandlersTable>()));
    constexpr int threads = 8;
    std::latch start(threads);
    std::vector<const HandlerConfig*> seen(threads);
    std::vector<std::thread> running;
    for (int i = 0; i < threads; ++i) {
        running.emplace_back([&, i, copy = row] {
            start.arrive_and_wait();
            seen[std::size_t(i)] = &copy.config.get();
        });
    }
    for (std::thread& t : running)
        t.join();
    for (const HandlerConfig* config : seen) {
        EXPECT_EQ(config, &row.config.get());
        EXPECT_EQ(config->outbound().address(), "shared.example");
    }
}

// A value worked out once from every row of a read (a sort key) looks at each
// configuration through a scratch arena: the right message for every row, however
// many, and no parse kept for later uses; a message already parsed or built is the
// one given.
TEST_F(ConnectionTest, AConfigurationLookedAtThroughAScratchArenaIsNotKept)
{
    constexpr int count = 100;  // several times the messages an arena makes between resets
    get(db().transaction([](Connection& c) {
        for (int i = 0; i < count; ++i)
            c.insert(node(std::to_string(i).c_str()));
    }));
    const QList<OutboundHandler> rows = get(db().select(Query<OutboundHandlersTable>().orderBy(OutboundHandlersTable().id.asc())));
    ASSERT_EQ(rows.size(), count);
    ScratchArena scratch;
    const HandlerConfig* firstLook = &rows[0].config.peek(scratch);
    EXPECT_NE(&rows[0].config.get(), firstLook) << "the look was not kept as the row's message";
    EXPECT_EQ(&rows[0].config.peek(scratch), &rows[0].config.get());
    for (int i = 1; i < count; ++i)
        ASSERT_EQ(rows[i].config.peek(scratch).outbound().address(), std::to_string(i)) << "row " << rows[i].id;

    HandlerConfig config;
    config.mutable_outbound()->set_address("built");
    const SharedMessage<HandlerConfig> built(config);
    EXPECT_EQ(&built.peek(scratch), &built.get());
    EXPECT_EQ(&SharedMessage<HandlerConfig>().peek(scratch), &HandlerConfig::default_instance());
}

TEST_F(ConnectionTest, QueriesFilterOrderLimitAndJoin)
{
    const qint64 sub = get(db().insert(subscription("s", "https://h/s")));
    const qint64 a = get(db().insert(node("a", sub, 3.0)));
    const qint64 b = get(db().insert(node("b", std::nullopt, 9.0)));
    const qint64 c = get(db().insert(node("c", sub, 5.0)));
    get(db().transaction([=](Connection& conn) {
        OutboundHandlerGroupsCompanion group;
        group.name = QStringLiteral("g");
        conn.insert(group);
        for (qint64 id : {a, b}) {
            OutboundHandlerGroupRelationsCompanion relation;
            relation.groupName = QStringLiteral("g");
            relation.handlerId = id;
            conn.insert(relation);
        }
    }));
    OutboundHandlersTable n;
    OutboundHandlerGroupRelationsTable rel;
    auto ids = [](const QList<OutboundHandler>& rows) {
        QList<qint64> list;
        for (const OutboundHandler& row : rows)
            list << row.id;
        return list;
    };
    const Query<OutboundHandlersTable> all;
    EXPECT_EQ(ids(get(db().select(all.where(n.subId == sub)))), (QList<qint64>{a, c}));
    EXPECT_EQ(ids(get(db().select(all.where(n.subId == std::nullopt)))), QList<qint64>{b});
    EXPECT_EQ(ids(get(db().select(all.orderBy(n.speed.desc()).limit(2)))), (QList<qint64>{b, c}));
    EXPECT_EQ(ids(get(db().select(all.where(n.id.in({a, c}) || n.speed > 8.0)))), (QList<qint64>{a, b, c}));
    EXPECT_EQ(ids(get(db().select(all.where(n.id.in({}))))), QList<qint64>{});
    // A value that looks like SQL stays a value.
    EXPECT_EQ(get(db().select(all.where(n.countryCode == "' OR 1=1 --"))).size(), 0);

    const auto inGroup = all.join(JoinKind::inner, rel, rel.handlerId.sameAs(n.id)).where(rel.groupName == "g");
    EXPECT_EQ(ids(get(db().select(inGroup))), (QList<qint64>{a, b}));
    // The first query stays as it was.
    EXPECT_EQ(get(db().select(all)).size(), 3);

    // Update and delete through a join: only the rows the join selects.
    OutboundHandlersCompanion ok;
    ok.ok = 1;
    EXPECT_EQ(get(db().update(inGroup, ok)), 2);
    EXPECT_EQ(get(db().update(inGroup, OutboundHandlersCompanion{})), 0);  // nothing to set
    EXPECT_EQ(ids(get(db().select(all.where(n.ok == 1)))), (QList<qint64>{a, b}));
    const QList<OutboundHandler> changed = get(db().updateReturning(all.where(n.id == c), ok));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.front().ok, 1);
    EXPECT_EQ(get(db().remove(inGroup)), 2);
    EXPECT_EQ(ids(get(db().select(all))), QList<qint64>{c});

    // Deleting the subscription takes its node with it (cascade).
    SubscriptionsTable s;
    EXPECT_EQ(get(db().remove(Query<SubscriptionsTable>().where(s.id == sub))), 1);
    EXPECT_EQ(get(db().select(all)).size(), 0);
}

// A read makes one string for a text that repeats from row to row; each row still
// reads its own value when the next one differs, by a character or by its length.
TEST_F(ConnectionTest, RepeatedTextsReadAsEachRowStoredThem)
{
    const QString longText(300, u'x');
    const QString codes[] = {QStringLiteral("JP"), QStringLiteral("JP"), QStringLiteral("JPX"), QStringLiteral("J"),
                             QStringLiteral("US"), QString(),           QString(),           QStringLiteral("JP"),
                             longText,           longText,           longText + u'y',     QStringLiteral("日本"),
                             QStringLiteral("日本")};
    for (const QString& code : codes) {
        OutboundHandlersCompanion row = node("a");
        row.countryCode = code;
        get(db().insert(row));
    }
    const QList<OutboundHandler> rows = get(db().select(Query<OutboundHandlersTable>().orderBy(OutboundHandlersTable().id.asc())));
    ASSERT_EQ(rows.size(), qsizetype(std::size(codes)));
    for (qsizetype i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].countryCode, codes[i]) << i;
}

TEST_F(ConnectionTest, SelectOneWantsExactlyOneRow)
{
    DnsServersTable t;
    const Query<DnsServersTable> byName = Query<DnsServersTable>().where(t.name == "x");
    EXPECT_EQ(failure(db().selectOne(byName)).message(), "No row of dns_servers matches");
    EXPECT_EQ(get(db().selectOneOrNone(byName)), std::nullopt);
    for (const char* name : {"x", "y"}) {
        DnsServersCompanion c;
        c.name = QString::fromLatin1(name);
        c.dnsServer = DnsServerConfig();
        get(db().insert(c));
    }
    EXPECT_EQ(get(db().selectOne(byName)).name, "x");
    EXPECT_EQ(failure(db().selectOneOrNone(Query<DnsServersTable>())).message(), "More than one row of dns_servers matches");
}

TEST_F(ConnectionTest, WholeRowReplaceWritesNullsAndKeepsTheId)
{
    SshServersCompanion server;
    server.name = QStringLiteral("s");
    server.address = QStringLiteral("a");
    server.storageKey = QStringLiteral("k");
    server.country = QStringLiteral("DE");
    server.authMethod = AuthMethod::password;
    const SshServer stored = *get(db().insertReturning(server));
    SshServer edited = stored.copyWith("t", "b", AuthMethod::sshKey);
    edited.country = std::nullopt;
    get(db().transaction([edited](Connection& c) { c.replaceRow(edited); }));
    const QList<SshServer> rows = get(db().select(Query<SshServersTable>()));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.front(), edited);
}

}  // namespace
}  // namespace kaliro::store::testing
