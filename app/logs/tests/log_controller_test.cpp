/*
 * Drives a LogController against a development core, a store and preferences supplied by the
 * fixture. Records are serialised, sent into the core's user-log stream, turned into entries by
 * the controller and read back from state().buffer as short lines of text. The stream opens
 * asynchronously, so a test sends its first record with emitWhenOpen and later ones with
 * emitRecord, which expects exactly one open stream. Where nothing should happen, a test waits a
 * little before it looks. The last test leaves the stream aside and checks how rules added from
 * the log reach the store and the core.
 */
#include "app/core_control/controller/tests/controller_fixture.h"
#include "app/logs/log_controller.h"
#include "app/logs/log_rule_actions.h"
#include "app/store/dao/database_managers.h"
#include "app/store/store_error.h"

#include <QTcpServer>

namespace kaliro::logs {
namespace {

using namespace std::chrono_literals;
using core_control::ZuelStatus;
using core_control::testing::LiveChangesTest;
using core_control::testing::ManualRestartTimer;
using testenv::waitFor;
using testenv::waitUntil;
using zuel::userlogger::UserLogMessage;

// The sid is what a later session error or fallback uses to find this connection's entry.
UserLogMessage route(const std::string& dst, const std::string& tag, quint32 sid)
{
    UserLogMessage message;
    auto* r = message.mutable_routemessage();
    r->set_dst(dst);
    r->set_tag(tag);
    r->set_sid(sid);
    r->set_selectortag("代理");
    return message;
}

// The byte counts decide whether the entry becomes abnormal: in these tests a zero in either
// direction does it, as with 0 and 10, while 1 and 10 leaves it normal.
UserLogMessage sessionError(quint32 sid, quint32 up, quint32 down, const std::string& text = {})
{
    UserLogMessage message;
    auto* e = message.mutable_sessionerror();
    e->set_sid(sid);
    e->set_up(up);
    e->set_down(down);
    e->set_message(text);
    return message;
}

// Time and reason are fixed, since the tests tell rejects apart by destination alone.
UserLogMessage reject(const std::string& dst, const std::string& domain)
{
    UserLogMessage message;
    auto* r = message.mutable_rejectmessage();
    r->set_dst(dst);
    r->set_domain(domain);
    r->set_timestamp(1700000000);
    r->set_reason("blocked");
    return message;
}

// What a buffer holds, one short text per line: "S:connected", "C:dst>tag", "R:dst".
QStringList lines(const LogBuffer& buffer)
{
    // An abnormal connection gets a trailing "!", as in "C:a.example:443>direct!". Entries of any
    // other kind give no line, so the list may be shorter than the buffer.
    QStringList out;
    for (const LogEntryRef& entry : buffer) {
        if (const auto* s = entry.status())
            out << QStringLiteral("S:") + core_control::zuelStatusText(s->status).section(QLatin1Char('.'), 1);
        else if (const auto* c = entry.connection())
            out << QStringLiteral("C:%1>%2%3").arg(c->destination, c->outboundTag, isAbnormal(*c) ? QStringLiteral("!") : QString());
        else if (const auto* r = entry.reject())
            out << QStringLiteral("R:") + r->destination;
    }
    return out;
}

// Anchored at the start, because a plain text filter would also match "S:" inside a destination.
QStringList statusLines(const LogBuffer& buffer) { return lines(buffer).filter(QRegularExpression(QStringLiteral("^S:"))); }

class LogControllerTest : public LiveChangesTest {
protected:
    // The log works with the preferences, runner, controller and database of the base class. This
    // body runs before the base is torn down, so the log closes while they still exist.
    ~LogControllerTest() override
    {
        if (log)
            log->close();
    }

    // Stores the preferences before the controllers are made, so both start from them. An existing
    // core controller is kept, and a second call replaces the log.
    LogController& makeLog(bool enabled, bool showHandler = false)
    {
        prefs.setEnableLog(enabled);
        prefs.setShowHandler(showHandler);
        if (!controller)
            makeController();
        LogControllerOptions options;
        options.makeSearchTimer = [this] {
            auto timer = std::make_unique<ManualRestartTimer>();
            // The log owns the timer; this pointer is only for firing it by hand and is valid as
            // long as the log keeps that timer.
            searchTimer = timer.get();
            return timer;
        };
        log = std::make_unique<LogController>(prefs, *runner, *controller, store::OutboundHandlerDao(*database), options);
        return *log;
    }
    // Emits until a stream of the core takes it: the stream opens asynchronously.
    bool emitWhenOpen(const UserLogMessage& message)
    {
        // emitUserLog returns how many streams took the record. A try that returns 0 reached
        // nobody, so the loop does not deliver the record twice.
        return waitUntil([&] { return devCore.emitUserLog(message.SerializeAsString()) >= 1; }, 10s);
    }
    // Needs exactly one open stream: with none the record would be lost, and an old stream still
    // open at the core would make the count 2.
    void emitRecord(const UserLogMessage& message) { ASSERT_EQ(devCore.emitUserLog(message.SerializeAsString()), 1); }
    bool waitForLines(int count)
    {
        // Counts every entry in the buffer, status lines included.
        return waitUntil([&] { return log->state().buffer->length() >= count; }, 10s);
    }
    // Returns the id assigned by the store, which the tests then use as a record's tag. The name
    // goes into the configuration's tag, where getHandlerName finds it.
    qint64 insertNode(const std::string& name)
    {
        store::OutboundHandler node;
        zuel::HandlerConfig config;
        config.mutable_outbound()->set_tag(name);
        config.mutable_outbound()->set_address("127.0.0.1");
        config.mutable_outbound()->set_port(9);
        node.config = config;
        auto inserted = store::OutboundHandlerDao(*database).insertNode(node);
        EXPECT_TRUE(waitFor(inserted));
        return inserted.result().id;
    }

    std::unique_ptr<LogController> log;
    ManualRestartTimer* searchTimer = nullptr;
};

// The statuses that add lines, the stream opened on connect and closed on disconnect,
// and the records: routes, a late session error merged into its entry, a reject.
TEST_F(LogControllerTest, FollowsTheCoreAndConvertsRecordsInOrder)
{
    // Made before connecting, so the log sees the whole way from disconnected to connected and
    // holds three status lines.
    LogController& controllerLog = makeLog(true);
    connect();
    ASSERT_TRUE(waitUntil([&] { return controllerLog.streamOpen(); }));
    EXPECT_EQ(statusLines(*controllerLog.state().buffer), (QStringList{"S:disconnected", "S:connecting", "S:connected"}));

    ASSERT_TRUE(emitWhenOpen(route("a.example:443", "direct", 1)));
    emitRecord(route("b.example:443", "7", 2));
    emitRecord(route("b.example:443", "7", 3));  // the same as the newest: dropped
    // No bytes up, so the first route turns abnormal although a newer entry has come after it.
    emitRecord(sessionError(1, 0, 10));
    emitRecord(reject("9.9.9.9", "ads.example"));
    emitRecord(sessionError(99, 1, 1));  // no such session: dropped
    ASSERT_TRUE(waitUntil([&] { return lines(*controllerLog.state().buffer).contains("R:9.9.9.9"); }));
    // The condition is never met, so this is a plain wait of 200 ms. The record for session 99 was
    // sent after the reject just seen, and a wrongly added line needs time to appear.
    testenv::waitUntil([] { return false; }, 200ms);
    // Skips the three status lines from connecting.
    EXPECT_EQ(lines(*controllerLog.state().buffer).mid(3), (QStringList{"C:a.example:443>direct!", "C:b.example:443>7", "R:9.9.9.9"}));

    ASSERT_TRUE(waitFor(controller->stop()));
    ASSERT_TRUE(waitUntil([&] { return !controllerLog.streamOpen(); }));
    // The text alone would match at once, because the log began with a disconnected line. The
    // count of five, three from connecting and two from stopping, is what makes this wait.
    ASSERT_TRUE(waitUntil([&] {
        return statusLines(*controllerLog.state().buffer).contains("S:disconnected", Qt::CaseSensitive) &&
               statusLines(*controllerLog.state().buffer).size() == 5;
    }));
    EXPECT_EQ(statusLines(*controllerLog.state().buffer).mid(3), (QStringList{"S:disconnecting", "S:disconnected"}));
}

// A burst longer than the buffer arrives whole and in order: the newest 1000 stay.
TEST_F(LogControllerTest, BurstKeepsTheNewestInArrivalOrder)
{
    LogController& controllerLog = makeLog(true);
    connect();
    ASSERT_TRUE(emitWhenOpen(route("d0.example", "direct", 1)));
    // Session ids run one ahead of the index, as d0 already has id 1. The tags alternate, so a
    // swap of neighbours would show in the tag as well.
    for (int i = 1; i < 1500; ++i)
        emitRecord(route("d" + std::to_string(i) + ".example", i % 2 ? "7" : "direct", static_cast<quint32>(i + 1)));
    // The records were sent in order, so once d1499 is the newest entry the whole burst has
    // arrived.
    ASSERT_TRUE(waitUntil([&] {
        const auto last = controllerLog.state().buffer->last();
        return last && last->get() && last->connection() && last->connection()->destination == "d1499.example";
    }));
    QStringList expected;
    // Three status lines and 1500 routes make 1503 entries for 1000 places. The 503 oldest are
    // overwritten, the status lines and d0 to d499, so the view starts at d500.
    for (int i = 500; i < 1500; ++i)
        expected << QStringLiteral("C:d%1.example>%2").arg(i).arg(i % 2 ? "7" : "direct");
    EXPECT_EQ(lines(*controllerLog.state().buffer), expected);
}

// A core started with the log off is told to switch it on before the stream opens;
// switching off stops the stream and tells the core so, without a reconnect.
TEST_F(LogControllerTest, SwitchingOnWhileConnectedTurnsTheCoreLogOn)
{
    LogController& controllerLog = makeLog(false);
    connect();
    // A fixed wait, giving the stream time to open wrongly while the log is off.
    testenv::waitUntil([] { return false; }, 200ms);
    EXPECT_FALSE(controllerLog.streamOpen());

    controllerLog.add(LogEnableChangedEvent{true});
    EXPECT_TRUE(controllerLog.state().enableLog);
    EXPECT_EQ(controllerLog.state().buffer->length(), 0);  // switching empties the log
    // The state has changed at once, but the core is told asynchronously, so the call has to be
    // waited for.
    ASSERT_TRUE(waitUntil([&] { return calls("ClientService.ToggleUserLog") == 1; }));
    EXPECT_TRUE(lastRequest<zuel::clientgrpc::ToggleUserLogRequest>("ToggleUserLog").enable());
    ASSERT_TRUE(emitWhenOpen(route("a.example", "direct", 1)));
    // The buffer was emptied by switching on, so a single entry is enough here.
    ASSERT_TRUE(waitForLines(1));
    EXPECT_TRUE(prefs.enableLog());

    controllerLog.add(LogEnableChangedEvent{false});
    // The stream is closed within add, before the core has answered the switch.
    EXPECT_FALSE(controllerLog.streamOpen());
    ASSERT_TRUE(waitUntil([&] { return calls("ClientService.ToggleUserLog") == 2; }));
    EXPECT_FALSE(lastRequest<zuel::clientgrpc::ToggleUserLogRequest>("ToggleUserLog").enable());
    EXPECT_EQ(controller->status(), ZuelStatus::connected);
}

// Under a filter new entries join the filtered view only when they match; the
// duplicate rule compares with the filtered view's newest; a session error is merged
// into the entry shown, or brings it into the view or out of it when it changes the
// filter's answer.
TEST_F(LogControllerTest, FilteredViewFollowsTheMaster)
{
    LogController& controllerLog = makeLog(true);
    connect();
    ASSERT_TRUE(emitWhenOpen(route("warm.example", "direct", 100)));
    // This line must be in the master before the filter is set; the end of the test expects it to
    // come back.
    ASSERT_TRUE(waitUntil([&] { return lines(*controllerLog.state().buffer).contains("C:warm.example>direct"); }));
    controllerLog.add(LogDirectToggledEvent{});  // proxied connections and rejects only
    EXPECT_EQ(lines(*controllerLog.state().buffer), QStringList());
    // Taken after the toggle, so this is the filtered view's buffer. Holding it keeps its address
    // from being reused, which makes the pointer comparison further down meaningful.
    const std::shared_ptr<LogBuffer> masterBefore = controllerLog.state().buffer;

    emitRecord(route("p.example", "5", 1));
    emitRecord(route("d.example", "direct", 2));
    // The direct route in between is hidden, so the newest visible entry is still p.example. The
    // record is dropped from the master too: the full list below has p.example only once.
    emitRecord(route("p.example", "5", 3));  // equal to the filtered view's newest: dropped
    emitRecord(sessionError(1, 5, 0));
    ASSERT_TRUE(waitUntil([&] { return lines(*controllerLog.state().buffer) == QStringList{"C:p.example>5!"}; }));

    controllerLog.add(LogAbnormalToggledEvent{});
    // The direct filter still applies. The entry stays because its session error, with nothing
    // received, made it abnormal.
    EXPECT_EQ(lines(*controllerLog.state().buffer), (QStringList{"C:p.example>5!"}));
    // Both start out normal, so they go to the master only and wait there for their session
    // errors.
    emitRecord(route("q.example", "5", 4));
    emitRecord(route("r.example", "5", 5));
    emitRecord(sessionError(5, 1, 10));  // stays normal: nothing shown changes
    emitRecord(sessionError(4, 1, 0));  // turns abnormal: shown
    emitRecord(sessionError(1, 5, 10));  // turns normal: hidden
    ASSERT_TRUE(waitUntil([&] { return lines(*controllerLog.state().buffer) == QStringList{"C:q.example>5!"}; }));
    // Toggling both again undoes them, and the default filter shows the master buffer.
    controllerLog.add(LogDirectToggledEvent{});
    controllerLog.add(LogAbnormalToggledEvent{});
    EXPECT_TRUE(controllerLog.state().filter.isDefault());
    // Back to the master: the status lines, both routes, the merged error.
    EXPECT_EQ(lines(*controllerLog.state().buffer).filter(QRegularExpression("^C:")),
              (QStringList{"C:warm.example>direct", "C:p.example>5", "C:d.example>direct", "C:q.example>5!", "C:r.example>5"}));
    EXPECT_NE(controllerLog.state().buffer, masterBefore);

    // Off and on under a filter: an empty view that fills with matches only.
    controllerLog.add(LogProxyToggledEvent{});
    // The count before switching lets the test wait for the new stream rather than take the
    // earlier call for it.
    const int streamsBefore = calls("ClientService.UserLogStream");
    controllerLog.add(LogEnableChangedEvent{false});
    controllerLog.add(LogEnableChangedEvent{true});
    EXPECT_EQ(controllerLog.state().buffer->length(), 0);
    // The closed stream must be gone at the core before records are sent.
    ASSERT_TRUE(waitUntil([&] { return calls("ClientService.UserLogStream") == streamsBefore + 1; }));
    settle();
    // This route is proxied and therefore hidden; it only proves that the new stream is open. The
    // direct one after it is the single line expected.
    ASSERT_TRUE(emitWhenOpen(route("x.example", "5", 10)));
    emitRecord(route("y.example", "direct", 11));
    ASSERT_TRUE(waitForLines(1));
    testenv::waitUntil([] { return false; }, 200ms);
    EXPECT_EQ(lines(*controllerLog.state().buffer), (QStringList{"C:y.example>direct"}));
}

TEST_F(LogControllerTest, NamesHandlersThroughTheStore)
{
    const qint64 first = insertNode("Tokyo");
    const qint64 landing = insertNode("Osaka");
    LogController& controllerLog = makeLog(true, true);
    // A chain's tag joins the node ids with a hyphen. It is named after its last node, with
    // U+1F6EC in front, so this one shows Osaka and not Tokyo.
    const QString chain = QStringLiteral("%1-%2").arg(first).arg(landing);
    struct Case {
        QString tag;
        QString name;
        bool logsError;
    };
    // Each lookup ends with a name, at worst the tag itself. A tag that is not a number logs an
    // error, except for direct, while 4242 is a well-formed id without a node and stays silent.
    const std::vector<Case> cases{
        {"direct", "direct", false},
        {QString::number(first), "Tokyo", false},
        {chain, QStringLiteral("\U0001F6EC") + "Osaka", false},
        {"代理", "代理", true},
        {"4242", "4242", false},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so an error logged for an earlier tag cannot count for this one.
        logs.clear();
        QFuture<QString> name = controllerLog.getHandlerName(c.tag);
        ASSERT_TRUE(waitFor(name));
        EXPECT_EQ(name.result(), c.name) << c.tag.toStdString();
        EXPECT_EQ(logged(QStringLiteral("getHandlerName error: not a node id: 代理. id: 代理")), c.logsError) << c.tag.toStdString();
    }
    // Answered from what the lookup above kept, without reading the store again.
    EXPECT_EQ(controllerLog.knownHandlerName(chain), QStringLiteral("\U0001F6EC") + "Osaka");
    EXPECT_EQ(controllerLog.knownHandlerName("4242"), std::nullopt);  // no node: not kept

    // Route records wait for their name, in order.
    connect();
    // The landing node's own id has not been asked for yet, only the chain, so this record has to
    // wait for the store. The direct route behind it has its name at once and still must not
    // overtake it.
    ASSERT_TRUE(emitWhenOpen(route("a.example", QString::number(landing).toStdString(), 1)));
    emitRecord(route("b.example", "direct", 2));
    ASSERT_TRUE(waitUntil([&] { return lines(*controllerLog.state().buffer).filter("C:").size() == 2; }));
    QStringList names;
    for (const LogEntryRef& entry : *controllerLog.state().buffer)
        if (const auto* c = entry.connection())
            names << c->handlerName.value_or("none");
    EXPECT_EQ(names, (QStringList{"Osaka", "direct"}));
}

// A name that is there as soon as it is asked for (a tag that is no node id, in a route
// and in a fallback) continues at once: the records after it, in this delivery and in
// later ones, must still come in.
TEST_F(LogControllerTest, NamesReadyAtOnceKeepTheRecordsFlowing)
{
    LogController& controllerLog = makeLog(true, true);
    connect();
    // A fallback adds no line of its own; its name goes into the entry with the same session id,
    // here a.example.
    UserLogMessage fallback;
    fallback.mutable_fallback()->set_sid(1);
    fallback.mutable_fallback()->set_tag("dns-out");
    ASSERT_TRUE(emitWhenOpen(route("a.example", "block", 1)));
    emitRecord(fallback);
    emitRecord(route("b.example", "dns-out", 2));
    ASSERT_TRUE(waitUntil([&] { return lines(*controllerLog.state().buffer).contains("C:b.example>dns-out"); }));
    // Lets the first delivery finish, so that c.example comes in a later one and shows that
    // reading goes on.
    settle();
    emitRecord(route("c.example", "direct", 3));
    ASSERT_TRUE(waitUntil([&] { return lines(*controllerLog.state().buffer).contains("C:c.example>direct"); }));
    EXPECT_EQ(lines(*controllerLog.state().buffer).filter("C:"),
              (QStringList{"C:a.example>block", "C:b.example>dns-out", "C:c.example>direct"}));
    // The three routes are the newest entries, so the third from the end is a.example.
    const LogEntryRef first = *controllerLog.state().buffer->at(controllerLog.state().buffer->length() - 3);
    EXPECT_EQ(first.connection()->handlerName, "block");
    EXPECT_EQ(first.connection()->fallbackHandlerName, "dns-out");
}

TEST_F(LogControllerTest, SearchWaitsForTheDebounce)
{
    LogController& controllerLog = makeLog(true);
    controllerLog.add(LogSearchChangedEvent{"exa"});
    controllerLog.add(LogSearchChangedEvent{"example"});
    EXPECT_EQ(controllerLog.state().filter.search, "");
    ASSERT_NE(searchTimer, nullptr);
    // Each change starts the pause anew. Only the last text is applied once the timer fires, so
    // "exa" never becomes the filter.
    EXPECT_EQ(searchTimer->pauses, (std::vector<std::chrono::milliseconds>{500ms, 500ms}));
    searchTimer->fire();
    EXPECT_EQ(controllerLog.state().filter.search, "example");
    EXPECT_EQ(statusLines(*controllerLog.state().buffer), QStringList());  // a filter hides status lines
}

// The development core logs the connections it opens itself while its log is on:
// a latency probe through the core becomes a route line, closed with its bytes.
TEST_F(LogControllerTest, TheCoreLogsItsOwnConnections)
{
    // A real listener on a port picked by the system, so the probe's connection succeeds.
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    const QString destination = QStringLiteral("127.0.0.1:%1").arg(listener.serverPort());
    LogController& controllerLog = makeLog(true);
    connect();
    // The value follows the core's switches as this test sees them: 1 with the log on, 3 once apps
    // are shown too, 2 when only the app switch is left, and -1 after the core has stopped.
    EXPECT_EQ(devCore.userLogSwitches(), 1);
    ASSERT_TRUE(waitUntil([&] { return controllerLog.streamOpen() && calls("ClientService.UserLogStream") >= 1; }));
    settle();
    QFuture<int> probe = controller->rttTestThroughCore(QStringLiteral("127.0.0.1"), listener.serverPort());
    ASSERT_TRUE(waitFor(probe));
    // The probe closes without having moved a byte, so its line carries the abnormal mark.
    ASSERT_TRUE(waitUntil([&] { return lines(*controllerLog.state().buffer).contains("C:" + destination + ">direct!"); }));
    const LogEntryRef line = *controllerLog.state().buffer->last();
    ASSERT_TRUE(line.connection());
    EXPECT_EQ(line.connection()->up, 0);  // a probe moves no bytes
    EXPECT_EQ(line.connection()->down, 0);
    EXPECT_EQ(line.connection()->appId, "");

    controllerLog.add(LogShowAppChangedEvent{true});
    // The core must know of the switch before the second probe, or that connection would be logged
    // without its app.
    ASSERT_TRUE(waitUntil([&] { return devCore.userLogSwitches() == 3; }));
    QTcpServer second;  // another destination: a repeat of the newest line is dropped
    ASSERT_TRUE(second.listen(QHostAddress::LocalHost));
    probe = controller->rttTestThroughCore(QStringLiteral("127.0.0.1"), second.serverPort());
    ASSERT_TRUE(waitFor(probe));
    ASSERT_TRUE(waitUntil([&] {
        return !controllerLog.state().buffer->last()->connection() || !controllerLog.state().buffer->last()->connection()->appId.isEmpty();
    }));
    EXPECT_TRUE(controllerLog.state().buffer->last()->connection()->appId.endsWith("log_connection_tests"));

    controllerLog.add(LogEnableChangedEvent{false});
    ASSERT_TRUE(waitUntil([&] { return devCore.userLogSwitches() == 2; }));
    ASSERT_TRUE(waitFor(controller->stop()));
    EXPECT_EQ(devCore.userLogSwitches(), -1);
}

// A store that refuses every insert with a unique-constraint clash.
class ClashingStore : public LogRuleStore {
public:
    QFuture<void> insertApp(const QString&, const zuel::AppId&) override { return clash(); }
    QFuture<void> insertDomain(const QString&, const zuel::common::geo::Domain&) override { return clash(); }
    QFuture<void> insertCidr(const QString&, const zuel::common::geo::CIDR&) override { return clash(); }
    void tellCoreDomain(const QString&, const zuel::common::geo::Domain&) override { ++told; }
    static QFuture<void> clash() { return failedFuture(store::StoreError(19, 2067, QStringLiteral("UNIQUE constraint failed"))); }
    // Counts the domains passed on to the core. It must stay 0, because a rule the store refused
    // may not take effect in the core either.
    int told = 0;
};

TEST_F(LogControllerTest, AddActionsStoreOnceAndTellTheCoreOfDomains)
{
    // The rules are stored under these set names, so the sets have to exist first. Domains and
    // addresses use the two longer names, apps the shorter ones.
    const store::DatabaseManagers managers(*database);
    for (const char* name : {"自定义直连", "自定义代理"}) {
        store::AtomicDomainSetsCompanion domains;
        domains.name = QString::fromUtf8(name);
        ASSERT_TRUE(waitFor(managers.atomicDomainSets().insert(domains)));
        store::AtomicIpSetsCompanion ips;
        ips.name = QString::fromUtf8(name);
        ASSERT_TRUE(waitFor(managers.atomicIpSets().insert(ips)));
    }
    for (const char* name : {"直连", "代理"}) {
        store::AppSetsCompanion apps;
        apps.name = QString::fromUtf8(name);
        ASSERT_TRUE(waitFor(managers.appSets().insert(apps)));
    }
    connect();
    DatabaseLogRuleStore rules(*database, controller.get());
    QObject context;
    // True only if the action finished and reported success.
    auto done = [&](QFuture<bool> f) { return waitFor(f) && f.result(); };
    // The last argument picks the set: true stores under the proxy name, false under the direct
    // one, as the stored rows below show.
    EXPECT_TRUE(done(addDomainRule(rules, &context, "video.example", true)));
    EXPECT_TRUE(done(addDomainRule(rules, &context, "video.example", true)));  // stored once, still a success
    EXPECT_TRUE(done(addAddressRule(rules, &context, "[2001:db8::2]:443", false)));
    EXPECT_TRUE(done(addAddressRule(rules, &context, "10.1.2.3:80", true)));
    // The host is a name and not an address, so it is stored as a domain and the core is told of
    // it.
    EXPECT_TRUE(done(addAddressRule(rules, &context, "site.example:443", false)));
    EXPECT_TRUE(done(addAddressRule(rules, &context, "no host here", false)));  // nothing stored
    EXPECT_TRUE(done(addExactAppRule(rules, &context, "/usr/bin/curl", false)));
    EXPECT_TRUE(done(addAppKeywordRule(rules, &context, "curl", true)));

    auto domains = managers.geoDomains().getAll();
    ASSERT_TRUE(waitFor(domains));
    QStringList storedDomains;
    for (const auto& row : domains.result())
        storedDomains << row.domainSetName + ":" + QString::fromStdString(row.geoDomain.value());
    EXPECT_EQ(storedDomains, (QStringList{"自定义代理:video.example", "自定义直连:site.example"}));
    auto cidrs = managers.cidrs().getAll();
    ASSERT_TRUE(waitFor(cidrs));
    QStringList storedCidrs;
    for (const auto& row : cidrs.result())
        storedCidrs
            << QStringLiteral("%1:%2/%3").arg(row.ipSetName, QByteArray::fromStdString(row.cidr.ip()).toHex()).arg(row.cidr.prefix());
    EXPECT_EQ(storedCidrs, (QStringList{"自定义直连:20010db8000000000000000000000002/128", "自定义代理:0a010203/32"}));
    auto apps = managers.apps().getAll();
    ASSERT_TRUE(waitFor(apps));
    QStringList storedApps;
    for (const auto& row : apps.result())
        storedApps
            << QStringLiteral("%1:%2:%3").arg(row.appSetName).arg(int(row.appId.type())).arg(QString::fromStdString(row.appId.value()));
    // The number in the middle is the app id's type: 2 for the exact path and 0 for the keyword.
    EXPECT_EQ(storedApps, (QStringList{"直连:2:/usr/bin/curl", "代理:0:curl"}));
    // The core hears of the domains only: two for video.example, one for site.example.
    ASSERT_TRUE(waitUntil([&] { return calls("ClientService.AddGeoDomain") == 3; }));
    // Gives a surplus call time to arrive, since the wait above ends as soon as the third one is
    // seen.
    settle();
    EXPECT_EQ(calls("ClientService.AddGeoDomain"), 3);

    ClashingStore clashing;
    // The failing actions report through the notifier in the current language, so both must be set
    // before the first of them runs.
    setNotifier(&notifier);
    setCurrentLocalizations(AppLocalizations{Language::english});
    // Unlike the repeated domain above, which the real store accepted, a clash raised by the store
    // makes the action return false and show a message.
    EXPECT_FALSE(done(addDomainRule(clashing, &context, "video.example", true)));
    EXPECT_FALSE(done(addExactAppRule(clashing, &context, "/bin/sh", true)));
    EXPECT_EQ(clashing.told, 0);
    EXPECT_EQ(notifier.barTexts(), (QStringList{"Addition failed because the rule confilcts with an existing rule.",
                                                "Addition failed because the rule confilcts with an existing rule."}));
}

}  // namespace
}  // namespace kaliro::logs
