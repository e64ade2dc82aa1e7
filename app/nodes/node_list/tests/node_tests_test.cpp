/*
 * Drives latency, round-trip, speed and area tests through the list controller and checks the
 * shown rows, the stored nodes and the log. An event sent to the controller becomes calls to the
 * development core or to the fixture's core double, whose answers are scripted per address or node
 * tag. Most results then wait on a tick that the test fires by hand, after which they reach the
 * state and the store. Tests therefore script and hold calls before sending the event, wait until
 * the expected results are queued, and only then fire the tick. The store is written
 * asynchronously, so stored values are usually polled for.
 */
#include "app/base/app_logger.h"
#include "app/core_control/config/outbound_sections.h"
#include "app/core_control/paths/app_paths.h"
#include "app/nodes/node_list/tests/node_list_fixture.h"
#include "platform/core_library/testing/dev_core_handle.h"

#include "zuel/api.pb.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpServer>

#include <atomic>
#include <sqlite3.h>

namespace kaliro::nodes::testing {
namespace {

using devcore::testing::DevCoreHandle;
using testenv::failureOf;

constexpr int kUnavailable = 14;

// The node tests against the development core: each node's first hop is a 127.0.0.x
// literal, either 127.0.0.1 where `listener` accepts or an address scripted per node,
// so nothing leaves the machine and nothing waits on name resolution.
class NodeTestsTest : public NodeListTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first because the rest builds on what it sets up. Resetting the
        // core afterwards drops scripts and call counts left by an earlier test.
        NodeListTest::SetUp();
        devCore.reset();
        // Port 0 lets the system choose a free port, which at() reads back through serverPort().
        ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
        ASSERT_EQ(failureOf(client.start()), QString());
        previousFilter = appLogger().filter();
        appLogger().setFilter(LogLevel::all);
        // The sink captures this fixture, so it has to be taken out again in TearDown before the
        // fixture is destroyed. The filter is opened fully so that no message is dropped before it
        // reaches the sink.
        previousSink = appLogger().setSink([this](const LogEntry& e) { logged << e.message; });
    }
    void TearDown() override
    {
        appLogger().setSink(previousSink);
        appLogger().setFilter(previousFilter);
        devCore.reset();
        NodeListTest::TearDown();
    }

    store::OutboundHandler at(const char* tag, const char* address, quint32 port = 0)
    {
        // Every node starts with ok 1, ping 99 and speed 5.0. Later checks use these values to
        // tell a field that a test left alone from one it cleared or measured.
        store::OutboundHandler n = node(tag, 1, 99, 5.0);
        n.config.edit().mutable_outbound()->set_address(address);
        // A port of 0 means the listener's port here, so a node without any port has to clear it
        // after this call.
        n.config.edit().mutable_outbound()->set_port(port ? port : listener.serverPort());
        return n;
    }
    // Stores the nodes, loads the list, and follows its states.
    QList<qint64> show(const QList<store::OutboundHandler>& nodes)
    {
        // Nodes are inserted one by one, so ids[i] belongs to nodes[i]; the tests index both lists
        // together.
        QList<qint64> ids;
        for (const store::OutboundHandler& n : nodes)
            ids << get(dao().insertNode(n)).id;
        loaded();
        m_states = controller().stream().subscribe(&m_context, [this](const NodeListState&) { ++states; });
        testenv::drainEvents();  // the latest state, replayed
        return ids;
    }
    // Empty once the node has been deleted, which is how the tests detect a finished deletion.
    std::optional<store::OutboundHandler> stored(qint64 id) { return get(dao().nodeById(id)); }
    // The stored test times (ping, speed) of a node; rows do not carry them.
    std::pair<qint64, qint64> testTimes(qint64 id)
    {
        return get(db().run([id](store::Connection& c) {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(c.handle(), "SELECT ping_test_time, speed_test_time FROM outbound_handlers WHERE id = ?", -1,
                               &statement, nullptr);
            sqlite3_bind_int64(statement, 1, id);
            // A node without a row yields -1, and SQLite reads a NULL column as 0, so only a value
            // above 0 shows that a test time was stored.
            std::pair<qint64, qint64> times{-1, -1};
            if (sqlite3_step(statement) == SQLITE_ROW)
                times = {sqlite3_column_int64(statement, 0), sqlite3_column_int64(statement, 1)};
            sqlite3_finalize(statement);
            return times;
        }));
    }
    // Waits until the tick holds `results` more results than at `since`.
    bool resultsWaiting(int since, int results)
    {
        // The count runs on through the whole test, so a second round has to take its starting
        // value before its results can arrive; a first round can use 0.
        return waitFor([&] { return tick.record().activeQueries - since >= results; });
    }
    // Counts the commits of the store's own connection from now on.
    void countCommits()
    {
        get(db().run([counter = &commits](store::Connection& c) {
            // SQLite keeps one commit hook per connection and takes a plain function pointer, so
            // the lambda captures nothing and receives the counter through the void pointer.
            sqlite3_commit_hook(
                c.handle(),
                [](void* n) {
                    ++*static_cast<std::atomic<int>*>(n);
                    // Zero lets the commit go on; any other value would turn it into a rollback.
                    return 0;
                },
                counter);
        }));
    }
    void writeGeoipFile(bool exists)
    {
        QFile file(core_control::geoipFilePath());
        if (exists) {
            // Opening for writing creates the file. It can stay empty, because these tests script
            // the GeoIP answers and only its presence matters.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        } else {
            file.remove();
        }
    }
    static std::string usableReply(int ping, const std::string& ip)
    {
        zuel::api::HandlerUsableResponse r;
        r.set_ping(ping);
        r.set_ip(ip);
        return r.SerializeAsString();
    }
    static std::string speedReply(const std::string& tag, int down)
    {
        // The list shows down divided by 131072: 1310720 becomes a speed of 10.0 and 1048576
        // becomes 8.0.
        zuel::api::SpeedTestResponse r;
        r.set_tag(tag);
        r.set_down(down);
        return r.SerializeAsString();
    }
    bool anyTesting() const
    {
        // Looks at the shown rows, not the store, and covers both kinds of test.
        for (const NodeRow& r : state().nodes)
            if (r->latencyTesting || r->speedTesting)
                return true;
        return false;
    }

    DevCoreHandle devCore;
    QTcpServer listener;
    QStringList logged;
    int states = 0;
    // Atomic because the commit hook increments it on whichever thread runs the store's
    // connection.
    std::atomic<int> commits{0};

private:
    AppLogger::Sink previousSink;
    LogLevel previousFilter = LogLevel::off;
    QObject m_context;
    // Declared last and so destroyed first: the subscription ends before the context object and
    // the state counter that its callback uses.
    StreamSubscription m_states;
};

TEST_F(NodeTestsTest, LatencyResultsAndFailuresPerNode)
{
    devCore.scriptFailure("Api.HandlerUsable", "127.0.0.2", "node down");
    devCore.scriptReply("Api.HandlerUsable", "127.0.0.3", usableReply(0, "127.0.0.3"));
    devCore.scriptReply("Api.HandlerUsable", "127.0.0.4", usableReply(42, "127.0.0.40"));
    const QList<qint64> ids =
        show({at("works", "127.0.0.1"), at("fails", "127.0.0.2"), at("zero", "127.0.0.3"), at("scripted", "127.0.0.4")});
    // Held before the event is sent, so that marks and cleared values can be checked while all
    // four calls are still open.
    devCore.hold("Api.HandlerUsable");

    controller().add(LatencyTestEvent{});
    // No waiting here: the marks must be in the state as soon as add() returns.
    for (const NodeRow& r : state().nodes)
        EXPECT_TRUE(r->latencyTesting) << "every shown row is marked";
    ASSERT_TRUE(waitFor([&] { return devCore.heldCalls("Api.HandlerUsable") == 4; }));
    for (qint64 id : ids) {
        EXPECT_EQ(stored(id)->ok, 0) << "cleared until the result arrives";
        EXPECT_EQ(stored(id)->ping, 0);
    }
    // A reload puts new row objects into the state, so a front row that differs from this one
    // shows that the reload has arrived.
    const NodeRow before = state().nodes.front();
    controller().add(SelectGroupEvent{store::NodeListGroup{store::AllNodesGroup{}}});
    ASSERT_TRUE(waitFor([&] { return state().nodes.front() != before; }));
    for (const NodeRow& r : state().nodes)
        EXPECT_TRUE(r->latencyTesting) << "a reload keeps the marks";

    // Taken before the release, or results that come in quickly would already be part of the
    // starting value.
    const int since = tick.record().activeQueries;
    devCore.release("Api.HandlerUsable");
    ASSERT_TRUE(resultsWaiting(since, 4));
    tick.fire();

    struct Case {
        const char* name;
        qint64 ok, ping;
        double speed;
        QString serverIp;
    };
    // A ping of -1 stands for a real measurement, of which only "above zero" can be expected. A
    // failed call gives ok 0, while a reply with ping 0 gives ok -1 and still keeps its address.
    // Success leaves the speed of 5.0 alone; both other outcomes set it to 0.
    const Case cases[] = {
        {"works", 1, -1, 5.0, "127.0.0.1"},
        {"fails", 0, 0, 0.0, ""},
        {"zero", -1, 0, 0.0, "127.0.0.3"},
        {"scripted", 1, 42, 5.0, "127.0.0.40"},
    };
    // The index runs over cases and ids together, so the cases must stay in the order in which
    // show() received the nodes.
    for (qsizetype i = 0; i < 4; ++i) {
        const Case& c = cases[i];
        const NodeRow shown = row(c.name);
        EXPECT_FALSE(shown->latencyTesting) << c.name;
        EXPECT_EQ(shown->ok, c.ok) << c.name;
        EXPECT_EQ(shown->speed, c.speed) << c.name;
        if (c.ping >= 0)
            EXPECT_EQ(shown->ping, c.ping) << c.name;
        else
            EXPECT_GT(shown->ping, 0) << c.name;
        ASSERT_TRUE(waitFor([&] { return stored(ids[i])->ok == c.ok; })) << c.name;
        const store::OutboundHandler s = *stored(ids[i]);
        EXPECT_EQ(s.ping, shown->ping) << c.name;
        EXPECT_EQ(s.speed, c.speed) << c.name;
        EXPECT_EQ(s.serverIp, c.serverIp) << c.name;
        // A reply with ping 0 still counts as a finished test and gets a time; a failed call gets
        // none.
        EXPECT_EQ(testTimes(ids[i]).first > 0, c.ok != 0) << c.name;
    }
    // Only the failed call is logged. The reply with ping 0 is a result, not an error.
    EXPECT_EQ(logged.count(QStringLiteral("statusTest error")), 1);
    EXPECT_EQ(state().latencyFailedIds, QSet<qint64>{row("fails")->id}) << "a failure is told apart from no test";
    EXPECT_EQ(names(state().nodes).size(), 4);
}

TEST_F(NodeTestsTest, RttIsMeasuredWhereTheRunnerSays)
{
    prefs().setPingMode(PingMode::Rtt);
    // The lambda is called on the spot, so the script receives the serialized bytes and not a
    // function.
    devCore.scriptReply("Api.RttTest", "127.0.0.4", [] {
        zuel::api::RttTestResponse r;
        r.set_ping(12);
        return r.SerializeAsString();
    }());
    store::OutboundHandler chain = node("chain", 1, 99, 5.0);
    // The first hop gives its port as a range, of which only the start is set, whereas the single
    // nodes use the plain port field. Both forms must lead to a port to measure.
    zuel::OutboundHandlerConfig* hop = chain.config.edit().mutable_chain()->add_handlers();
    hop->set_address("127.0.0.4");
    hop->add_ports()->set_from(2000);
    chain.config.edit().mutable_chain()->set_tag("chain");
    *chain.config.edit().mutable_chain()->add_handlers() = at("second", "127.0.0.5").config->outbound();
    store::OutboundHandler noPort = at("noPort", "127.0.0.6");
    // Cleared only now, because at() would replace a port of 0 with the listener's.
    noPort.config.edit().mutable_outbound()->set_port(0);
    show({at("direct", "127.0.0.1"), chain, noPort});

    controller().add(LatencyTestEvent{});
    // Three results but two calls: the node without a port fails before anything is sent, and its
    // failure is queued like the others.
    ASSERT_TRUE(resultsWaiting(0, 3));
    tick.fire();
    EXPECT_EQ(devCore.callCount("Api.RttTest"), 2) << "the API server measures while the core is not connected";
    EXPECT_EQ(devCore.callCount("Api.HandlerUsable"), 0);
    EXPECT_GT(row("direct")->ping, 0);
    EXPECT_EQ(row("chain")->ping, 12) << "a chain is timed on its first hop, on its first port";
    EXPECT_EQ(row("noPort")->ok, 0) << "no port fails like any failed call";
    EXPECT_TRUE(core.coreRtts.isEmpty());

    // From here on the core double reports a connection and answers each measurement with 7, which
    // tells its results apart from the scripted 12.
    core.connected = true;
    core.coreRttPing = 7;
    const int since = tick.record().activeQueries;
    // Naming the rows limits the run to these two, so noPort adds no third result.
    controller().add(LatencyTestEvent{NodeRows{row("direct"), row("chain")}});
    ASSERT_TRUE(resultsWaiting(since, 2));
    tick.fire();
    // The core receives address and port joined by a colon, for the chain those of its first hop.
    EXPECT_EQ(core.coreRtts, (QStringList{QStringLiteral("127.0.0.1:%1").arg(listener.serverPort()), "127.0.0.4:2000"}));
    EXPECT_EQ(devCore.callCount("Api.RttTest"), 2) << "the running core measures";
    EXPECT_EQ(row("direct")->ping, 7);
    EXPECT_GE(core.statusPolls, 2);
}

TEST_F(NodeTestsTest, ANodeDeletedDuringItsTestNeverReturns)
{
    const QList<qint64> ids = show({at("gone", "127.0.0.1"), at("stays", "127.0.0.1")});
    devCore.hold("Api.HandlerUsable");
    controller().add(LatencyTestEvent{});
    ASSERT_TRUE(waitFor([&] { return devCore.heldCalls("Api.HandlerUsable") == 2; }));
    controller().add(DeleteNodesEvent{{ids[0]}});
    // The deletion has to reach the store before the calls are released, so that the late result
    // meets a row that is already gone.
    ASSERT_TRUE(waitFor([&] { return !stored(ids[0]); }));

    devCore.release("Api.HandlerUsable");
    // The deleted node's result still arrives and is counted; it is dropped only when the tick
    // applies it.
    ASSERT_TRUE(resultsWaiting(0, 2));
    tick.fire();
    EXPECT_EQ(names(state().nodes), (QStringList{"stays"}));
    // The test cleared ok to 0 at its start, so a stored 1 shows that the tick's write is through.
    // Only then does looking for a revived row prove anything.
    ASSERT_TRUE(waitFor([&] { return stored(ids[1])->ok == 1; }));
    EXPECT_EQ(storedIds(), (QList<qint64>{ids[1]})) << "the result writes no row back";
}

// 40 nodes, at most 32 calls at once, and every result of one tick applied by one
// state and one write transaction.
TEST_F(NodeTestsTest, ResultsOfOneTickAreAppliedOnce)
{
    devCore.scriptReply("Api.HandlerUsable", "127.0.0.5", usableReply(10, "127.0.0.5"));
    QList<store::OutboundHandler> nodes;
    std::vector<std::string> tags;
    for (int i = 0; i < 40; ++i) {
        // The vector owns the tag text. Each pointer is used up within the next statement, so it
        // does not matter that a later push_back may move the strings.
        tags.push_back("n" + std::to_string(i));
        nodes << at(tags.back().c_str(), "127.0.0.5");
    }
    show(nodes);
    // With the list sorted by ping the results also affect the row order, and the new order must
    // come in the same single state as the values.
    controller().add(SortEvent{NodeSort{Col::ping, 1}});
    devCore.hold("Api.HandlerUsable");
    controller().add(LatencyTestEvent{});
    ASSERT_TRUE(waitFor([&] { return devCore.heldCalls("Api.HandlerUsable") == 32; }));
    // Gives a 33rd call the chance to start, so that the exact count below means something.
    testenv::drainEvents();
    EXPECT_EQ(devCore.callCount("Api.HandlerUsable"), 32) << "the others wait for a free call";
    // The clearing transaction is done once a later read has answered.
    get(dao().queryNodes());
    // Installed after the clearing write, which would otherwise be counted as well.
    countCommits();
    testenv::drainEvents();
    const int statesBefore = states;

    devCore.release("Api.HandlerUsable");
    // The 8 nodes that found no free call start as released ones finish, so all 40 results arrive
    // without another event.
    ASSERT_TRUE(resultsWaiting(0, 40));
    testenv::drainEvents();
    EXPECT_EQ(states, statesBefore) << "nothing is applied before the tick";
    tick.fire();
    testenv::drainEvents();
    EXPECT_EQ(states, statesBefore + 1);
    for (const NodeRow& r : state().nodes) {
        EXPECT_EQ(r->ok, 1);
        EXPECT_EQ(r->ping, 10);
        EXPECT_FALSE(r->latencyTesting);
    }
    // The write follows the state asynchronously, so the commits are counted only after every
    // stored ping has become 10.
    EXPECT_TRUE(waitFor([&] {
        const QList<store::OutboundHandler> all = get(dao().queryNodes());
        return std::all_of(all.begin(), all.end(), [](const store::OutboundHandler& n) { return n.ping == 10; });
    }));
    EXPECT_EQ(commits.load(), 1);
    EXPECT_FALSE(tick.record().active);
}

TEST_F(NodeTestsTest, SpeedStreamResults)
{
    const QList<qint64> ids = show({at("fast", "127.0.0.1"), at("closed", "127.0.0.2"), at("scripted", "127.0.0.1"),
                                    at("omitted", "127.0.0.1")});
    // Speed scripts are keyed by node tag, which contains the stored id, so they can be set only
    // after show() has returned.
    devCore.scriptReply("Api.SpeedTest", core_control::nodeTag(ids[2]), speedReply(core_control::nodeTag(ids[2]), 1310720));
    devCore.scriptOmission("Api.SpeedTest", core_control::nodeTag(ids[3]));

    controller().add(SpeedTestEvent{});
    for (const NodeRow& r : state().nodes)
        EXPECT_TRUE(r->speedTesting);
    ASSERT_TRUE(resultsWaiting(0, 4));  // three results and the end
    tick.fire();
    EXPECT_FALSE(anyTesting()) << "a node the stream gave nothing for loses its spinner too";

    struct Case {
        const char* name;
        qint64 ok, ping;
        double speed;
    };
    // A speed of 0 counts as a failed test and also clears the ping, giving ok -1. The omitted
    // node has no result at all, so it keeps ok 1 and ping 99 and loses only the speed cleared at
    // the start.
    const Case cases[] = {{"fast", 1, 99, 8.0}, {"closed", -1, 0, 0.0}, {"scripted", 1, 99, 10.0}, {"omitted", 1, 99, 0.0}};
    for (qsizetype i = 0; i < 4; ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(row(c.name)->ok, c.ok) << c.name;
        EXPECT_EQ(row(c.name)->ping, c.ping) << c.name;
        EXPECT_EQ(row(c.name)->speed, c.speed) << c.name;
    }
    ASSERT_TRUE(waitFor([&] { return core.speedReports.size() == 3; }));
    EXPECT_EQ(stored(ids[0])->speed, 8.0);
    EXPECT_GT(testTimes(ids[0]).second, 0);
    EXPECT_EQ(stored(ids[1])->ping, 0);
    EXPECT_EQ(stored(ids[2])->speed, 10.0);
    EXPECT_EQ(stored(ids[3])->speed, 0.0) << "cleared when the test started";
    // The reports carry the raw down value, not the converted speed, and there is none for the
    // omitted node.
    EXPECT_EQ(core.speedReports, (QStringList{QStringLiteral("%1=1048576").arg(ids[0]), QStringLiteral("%1=0").arg(ids[1]),
                                              QStringLiteral("%1=1310720").arg(ids[2])}));
    zuel::api::SpeedTestRequest sent;
    ASSERT_TRUE(sent.ParseFromString(devCore.lastRequest("Api.SpeedTest")));
    ASSERT_EQ(sent.handlers_size(), 4);
    EXPECT_EQ(sent.handlers(1).outbound().tag(), core_control::nodeTag(ids[1])) << "tagged with the node's id";
}

// A bad result or a broken stream ends the whole test: what came before stays.
TEST_F(NodeTestsTest, SpeedTestFailures)
{
    struct Case {
        const char* what;
        // Arms the failure for the middle node, so that one result comes before it and one node is
        // left after it.
        std::function<void(DevCoreHandle&, const std::string& tag)> script;
    };
    const Case cases[] = {
        {"omitted tag", [](DevCoreHandle& d, const std::string& tag) { d.scriptReply("Api.SpeedTest", tag, speedReply("", 5)); }},
        {"non-decimal tag", [](DevCoreHandle& d, const std::string& tag) { d.scriptReply("Api.SpeedTest", tag, speedReply("x7", 5)); }},
        {"stream failure", [](DevCoreHandle& d, const std::string& tag) { d.scriptFailure("Api.SpeedTest", tag, "broke", kUnavailable); }},
    };
    const QList<qint64> ids = show({at("first", "127.0.0.1"), at("bad", "127.0.0.1"), at("after", "127.0.0.1")});
    for (const Case& c : cases) {
        // Removes the script of the previous case, which would otherwise still apply to the same
        // tag.
        devCore.reset();
        logged.clear();
        c.script(devCore, core_control::nodeTag(ids[1]));
        const int since = tick.record().activeQueries;
        controller().add(SpeedTestEvent{});
        // Only the result of "first" is certain to be queued; the failure ends the test before
        // "after" gets one.
        ASSERT_TRUE(resultsWaiting(since, 1)) << c.what;
        ASSERT_TRUE(waitFor([&] { return logged.contains(QStringLiteral("speedTest error")); })) << c.what;
        ASSERT_TRUE(waitFor([&] { return !anyTesting(); })) << c.what << ": the reload clears every spinner";
        // The tick is not fired in this test, so the values checked below can have arrived only
        // because the failure applied what was waiting.
        EXPECT_FALSE(tick.record().active) << c.what << ": applied at once";
        EXPECT_EQ(row("first")->speed, 8.0) << c.what;
        EXPECT_EQ(row("bad")->speed, 0.0) << c.what;
        // "bad" and "after" hold the 0 written when the test started, not a measured value.
        EXPECT_EQ(row("after")->speed, 0.0) << c.what;
        EXPECT_EQ(stored(ids[0])->speed, 8.0) << c.what;
    }
}

// The area update: a failed usability test drops its node, a short GeoIP reply ends
// the update after the rows it answered; without geoip.dat GeoIP fails. The list shows
// what was stored: the countries at the end, the usability results with the tick.
TEST_F(NodeTestsTest, AreaUpdates)
{
    const QList<qint64> ids = show({at("jp", "127.0.0.1"), at("failed", "127.0.0.1"), at("unknown", "127.0.0.1"),
                                    at("omitted", "127.0.0.1"), at("us", "127.0.0.1")});
    // There is no entry for ids[1], so the function below returns an empty optional for it, which
    // is a failed usability test.
    const QMap<qint64, QString> exitIps{{ids[0], "127.0.0.11"}, {ids[2], "127.0.0.12"}, {ids[3], "127.0.0.13"}, {ids[4], "127.0.0.14"}};
    core.usability = [exitIps](const store::OutboundHandler& n) {
        std::optional<store::OutboundHandler> tested;
        if (exitIps.contains(n.id)) {
            tested = n;
            tested->serverIp = exitIps[n.id];
            tested->ping = 12;
        }
        return QtFuture::makeReadyFuture(tested);
    };
    struct Case {
        const char* what;
        bool geoipFile, shortReply;
        QStringList countries;  // stored and shown, in row order
        bool succeeded, failureShown;
    };
    const Case cases[] = {
        {"no geoip file", false, false, {"", "", "", "", ""}, false, true},
        {"short reply", true, true, {"JP", "", "", "", ""}, false, true},
        {"full reply", true, false, {"JP", "", "", "", "US"}, true, false},
    };
    for (const Case& c : cases) {
        // Besides the core's scripts only the country of "jp" has to be cleared: the second case
        // sets it, while "us" gets one only in the last case.
        devCore.reset();
        get(dao().updateNodes({{ids[0], [] {
                                    store::OutboundHandlersCompanion v;
                                    v.countryCode = QString();
                                    return v;
                                }()}}));
        writeGeoipFile(c.geoipFile);
        devCore.scriptReply("Api.GeoIP", "127.0.0.11", "JP");
        devCore.scriptReply("Api.GeoIP", "127.0.0.14", "US");
        if (c.shortReply)
            devCore.scriptOmission("Api.GeoIP", "127.0.0.13");
        logged.clear();
        // The notifier keeps its texts across the cases, so each case compares with the count
        // before it.
        const qsizetype shownBefore = notifier.barTexts().count(QStringLiteral("Failed to update areas"));
        bool sawTesting = false;
        QObject watcher;
        // The flag is false before the update starts as well as after it, so the wait below needs
        // to know that it was true in between. The subscription is declared after the variables it
        // captures and so ends before them in each pass.
        auto seen = controller().stream().subscribe(&watcher, [&](const NodeListState& s) { sawTesting |= s.areaTesting; });

        controller().add(TestAreaEvent{});
        ASSERT_TRUE(waitFor([&] { return sawTesting && !state().areaTesting; })) << c.what;
        EXPECT_EQ(logged.contains(QStringLiteral("updateCountry error")), !c.succeeded) << c.what;
        EXPECT_EQ(notifier.barTexts().count(QStringLiteral("Failed to update areas")) - shownBefore, c.failureShown ? 1 : 0) << c.what;
        QStringList countries;
        for (qint64 id : ids)
            countries << stored(id)->countryCode;
        EXPECT_EQ(countries, c.countries) << c.what;
        QStringList shown;
        for (const char* name : {"jp", "failed", "unknown", "omitted", "us"})
            shown << row(name)->countryCode;
        // Checked before the tick is fired, because the countries are shown at the end of the
        // update without waiting for it.
        EXPECT_EQ(shown, c.countries) << c.what;
        tick.fire();
        EXPECT_EQ(row("us")->serverIp, "127.0.0.14") << c.what;
        EXPECT_EQ(row("us")->ping, 12) << c.what;
        EXPECT_EQ(row("failed")->ping, 99) << c.what << ": a failed test shows no result";
        zuel::api::GeoIPRequest asked;
        // Without the file no GeoIP request is sent, so there is none to parse.
        if (c.geoipFile) {
            ASSERT_TRUE(asked.ParseFromString(devCore.lastRequest("Api.GeoIP")));
            EXPECT_EQ(asked.ips_size(), 4) << c.what << ": the failed node is not asked for";
        }
    }
    EXPECT_EQ(geo.calls, 1) << "the download is tried only while geoip.dat is missing";
    // Five nodes in each of three cases: the usability tests run even when the GeoIP step then
    // fails.
    EXPECT_EQ(core.usabilityTests, 15);
}

// Without a geo download source the missing geoip file is not fetched and nothing is
// shown until the user asks for areas, which then says that geo data is not available.
TEST_F(NodeTestsTest, AreaTestWithoutGeoSourceSaysGeoDataIsNotAvailable)
{
    geo.source = false;
    show({at("jp", "127.0.0.1")});
    // The usability test succeeds, so the missing geo data is the only thing that can stop the
    // update.
    core.usability = [](const store::OutboundHandler& n) {
        std::optional<store::OutboundHandler> tested = n;
        tested->serverIp = QStringLiteral("127.0.0.11");
        return QtFuture::makeReadyFuture(tested);
    };
    writeGeoipFile(false);
    bool sawTesting = false;
    QObject watcher;
    auto seen = controller().stream().subscribe(&watcher, [&](const NodeListState& s) { sawTesting |= s.areaTesting; });

    controller().add(TestAreaEvent{});
    ASSERT_TRUE(waitFor([&] { return sawTesting && !state().areaTesting; }));
    // Compares the whole list, so the general "Failed to update areas" text must not appear beside
    // this one.
    EXPECT_EQ(notifier.barTexts(), QStringList{QStringLiteral("Geo data is not available")});
    EXPECT_EQ(geo.calls, 0) << "nothing is attempted";
    EXPECT_EQ(devCore.callCount("Api.GeoIP"), 0);
}

}  // namespace
}  // namespace kaliro::nodes::testing
