/*
 * Follows server monitoring from the stream the core opens to the text and colour of the gauges.
 * The controller takes start and retry events, opens a stream through the server calls, and turns
 * samples, the stream's end and failures into a single state. The scripted core records each
 * opened stream, so a test waits for the stream and then feeds it by hand. Failures must also show
 * one message, while a normal end or a cancelled stream shows none. The byte rate and gauge tests
 * need no stream and check values at the limits.
 */
#include "app/base/recording_notifier.h"
#include "app/core_control/api_client/grpc_error.h"
#include "app/servers/server_gauges.h"
#include "app/servers/server_monitor_controller.h"
#include "app/servers/tests/servers_fixture.h"

namespace kaliro::servers::testing {
namespace {

// The disk fields stay at zero, which the gauge test uses as a disk without a total.
zuel::api::MonitorServerResponse sample(quint32 cpu, quint32 usedMemory = 1, quint32 totalMemory = 2)
{
    zuel::api::MonitorServerResponse r;
    r.set_cpu(cpu);
    r.set_usedmemory(usedMemory);
    r.set_totalmemory(totalMemory);
    return r;
}

struct MonitorFixture {
    // The controllers are not handed this notifier, yet the tests read their messages from it, so
    // it must live as long as they do.
    RecordingNotifier notifier;
    FlakySecretStore secrets;
    ScriptedCore core;
    // The approval may be null here because the entry written in the constructor has a host key,
    // so no question comes up.
    ServerCalls calls{core, secrets, nullptr};
    store::SshServer server = serverRow(store::AuthMethod::password);
    MonitorFixture()
    {
        ServerAuthSecret s;
        s.pubKey = QStringLiteral("AAAA");
        secrets.put(server.storageKey, QString::fromUtf8(serverAuthSecretJson(s)));
    }
    // The stream opened last, once it is.
    ScriptedCore::Monitor* stream(int n)
    {
        // n counts from 1. On a timeout the test is marked as failed and the result is null, so
        // callers check the pointer with ASSERT_TRUE before they use it.
        EXPECT_TRUE(testenv::waitUntil([&] { return core.monitors.size() >= n; }));
        return core.monitors.size() >= n ? core.monitors[n - 1] : nullptr;
    }
};

// Turns a state into short text, so that a whole run can be compared as one list. The last line
// relies on the error being the only state left, as std::get throws for another one.
QString stateName(const ServerMonitorState& s)
{
    if (std::holds_alternative<ServerMonitorConnecting>(s))
        return QStringLiteral("connecting");
    if (const auto* d = std::get_if<ServerMonitorData>(&s))
        return QStringLiteral("cpu %1").arg(d->sample.cpu());
    return QStringLiteral("error: ") + std::get<ServerMonitorError>(s).text;
}

TEST(ServerMonitorController, FollowsItsStreamFromSamplesToItsEnd)
{
    MonitorFixture f;
    ServerMonitorController controller(f.server, f.calls);
    QStringList states;
    // Connected before the start event, otherwise the change to connecting would be missing from
    // the list.
    QObject::connect(&controller, &ServerMonitorController::stateChanged, [&] { states.append(stateName(controller.state())); });
    controller.add(StartMonitoringEvent{});
    ScriptedCore::Monitor* stream = f.stream(1);
    ASSERT_TRUE(stream);
    EXPECT_EQ(f.core.monitorRequests[0].interval(), 5u);
    stream->send(sample(10));
    stream->send(sample(20));
    stream->end();
    stream->send(sample(30));  // after the end: dropped
    // The end of the stream becomes an error state with a fixed text although nothing failed, and
    // the late sample must not replace it.
    EXPECT_EQ(states, (QStringList{"connecting", "cpu 10", "cpu 20", "error: 连接断开"}));
    EXPECT_TRUE(f.notifier.bars().empty()) << "a normal end shows no message";
}

// The cases break different stages: the running stream, the core's readiness and the stored entry.
// Each is then mended, and a retry must get as far as samples again.
TEST(ServerMonitorController, ShowsAFailureOnceAndRetryStartsAgain)
{
    struct Case {
        const char* name;
        std::function<void(MonitorFixture&)> arrange;
        std::function<void(ScriptedCore::Monitor*)> fail;
        QString text;
    };
    const Case cases[] = {
        {"ssh error in the stream", [](MonitorFixture&) {},
         [](ScriptedCore::Monitor* s) { s->fail(std::make_exception_ptr(Error(QStringLiteral("ssh: unable to authenticate")))); },
         QStringLiteral("ssh: unable to authenticate")},
        {"core not ready", [](MonitorFixture& f) { f.core.readyNow = false; }, [](ScriptedCore::Monitor*) {},
         QStringLiteral("Core is not ready")},
        {"credentials missing",
         [](MonitorFixture& f) { get(f.secrets.memory.remove(f.server.storageKey)); },
         {},
         QStringLiteral("Auth secret not found")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MonitorFixture f;
        c.arrange(f);
        ServerMonitorController controller(f.server, f.calls);
        controller.add(StartMonitoringEvent{});
        // An empty function marks the case that fails before a stream is opened. The case of the
        // core that is not ready has a function that does nothing, so it still waits for its
        // stream.
        if (c.fail) {
            ScriptedCore::Monitor* stream = f.stream(1);
            ASSERT_TRUE(stream);
            c.fail(stream);
        }
        ASSERT_TRUE(testenv::waitUntil([&] { return std::holds_alternative<ServerMonitorError>(controller.state()); }));
        EXPECT_EQ(std::get<ServerMonitorError>(controller.state()).text, c.text);
        // Comparing the whole list proves that the message was shown once and not repeated.
        EXPECT_EQ(f.notifier.barTexts(), QStringList{c.text});

        // Mends both possible causes whichever case ran. An entry with only a host key is enough,
        // since the parser fills in defaults for the rest.
        f.core.readyNow = true;
        get(f.secrets.memory.write(f.server.storageKey, QStringLiteral(R"({"pubKey":"AAAA"})")));
        // The missing entry has opened no stream and the other cases have opened one, so the
        // retry's stream is number 1 or number 2.
        const int opened = int(f.core.monitors.size());
        controller.add(RetryMonitoringEvent{});
        EXPECT_TRUE(std::holds_alternative<ServerMonitorConnecting>(controller.state()));
        ScriptedCore::Monitor* again = f.stream(opened + 1);
        ASSERT_TRUE(again);
        again->send(sample(5));
        EXPECT_EQ(stateName(controller.state()), QStringLiteral("cpu 5"));
    }
}

TEST(ServerMonitorController, RetryWhileStreamingAndCloseWhileConnectingStaySilent)
{
    MonitorFixture f;
    {
        ServerMonitorController controller(f.server, f.calls);
        controller.add(StartMonitoringEvent{});
        ScriptedCore::Monitor* first = f.stream(1);
        ASSERT_TRUE(first);
        first->send(sample(40));
        controller.add(RetryMonitoringEvent{});
        // A retry must cancel the running stream, or two streams would feed the same controller.
        EXPECT_TRUE(first->cancelled);
        EXPECT_TRUE(std::holds_alternative<ServerMonitorConnecting>(controller.state()));
        ScriptedCore::Monitor* second = f.stream(2);
        ASSERT_TRUE(second);
        second->send(sample(41));
        EXPECT_EQ(stateName(controller.state()), QStringLiteral("cpu 41"));
        // The cancelled stream's own report of its cancellation.
        second->fail(std::make_exception_ptr(core_control::GrpcError(grpc::Status(grpc::StatusCode::CANCELLED, "cancelled"))));
        // The cancelled status must leave the last sample in place and not turn into an error.
        EXPECT_EQ(stateName(controller.state()), QStringLiteral("cpu 41"));
    }
    ServerMonitorController closing(f.server, f.calls);
    int changes = 0;
    QObject::connect(&closing, &ServerMonitorController::stateChanged, [&] { ++changes; });
    closing.add(StartMonitoringEvent{});
    closing.close();
    testenv::waitUntil([] { return false; }, std::chrono::milliseconds(50));
    // Only the change to connecting counts. Closing must not announce a state, and neither may
    // anything that arrives during the 50 ms wait.
    EXPECT_EQ(changes, 1);
    // The first controller opened two streams. The closed one either never opened a third or must
    // have cancelled it, depending on how far its start got.
    EXPECT_TRUE(f.core.monitors.size() == 2 || f.core.monitors.back()->cancelled) << "a stream of a closed controller stays open";
    EXPECT_TRUE(f.notifier.bars().empty());
}

TEST(FormatByteRate, UsesDecimalUnitsAndRoundsHalvesAway)
{
    // The unit is chosen before rounding: 999500 is 999.5 KB and becomes 1000 KB, not 1.0 MB. KB
    // has no decimals, so 1500 gives 2 KB. MB has one decimal below 10, so 9940000 gives 9.9 MB
    // but 10000000 gives 10 MB.
    const std::pair<qint64, const char*> cases[] = {
        {0, "0 B"},
        {999, "999 B"},
        {1000, "1 KB"},
        {1500, "2 KB"},
        {999500, "1000 KB"},
        {1000000, "1.0 MB"},
        {9940000, "9.9 MB"},
        {10000000, "10 MB"},
        {999999999, "1000 MB"},
        {1000000000, "1.0 GB"},
        {1260000000, "1.3 GB"},
        {4294967295, "4.3 GB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(formatByteRate(bytes), QString::fromUtf8(text)) << bytes;
}

TEST(Gauges, ColourByTheRoundedValueAndStayWithinTheRing)
{
    struct Case {
        const char* name;
        GaugeReading reading;
        const char* text;
        double fraction;
        QColor color;
    };
    const QColor green(0x4C, 0xAF, 0x50), orange(0xFF, 0x98, 0x00), red(0xF4, 0x43, 0x36);
    zuel::api::MonitorServerResponse disk0 = sample(0);
    zuel::api::MonitorServerResponse disk = sample(0);
    disk.set_useddisk(3);
    disk.set_totaldisk(4);
    // Green ends at 49, orange runs from 50 to 79 and red starts at 80. Memory of 159 out of 200
    // is 79.5%: the text rounds to 80% and the colour follows it to red, while the ring keeps
    // 0.795. For 300 out of 200 the text says 150% but the ring stops at 1.0. A total of zero must
    // give 0% rather than a division by zero.
    const Case cases[] = {
        {"cpu 49", cpuGauge(sample(49)), "49%", 0.49, green},
        {"cpu 50", cpuGauge(sample(50)), "50%", 0.50, orange},
        {"cpu 79", cpuGauge(sample(79)), "79%", 0.79, orange},
        {"cpu 80", cpuGauge(sample(80)), "80%", 0.80, red},
        {"cpu above 100", cpuGauge(sample(130)), "130%", 1.0, red},
        {"memory 79.5%", memoryGauge(sample(0, 159, 200)), "80%", 0.795, red},
        {"memory over total", memoryGauge(sample(0, 300, 200)), "150%", 1.0, red},
        {"disk without total", storageGauge(disk0), "0%", 0.0, green},
        {"disk 75%", storageGauge(disk), "75%", 0.75, orange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.reading.centreText, QString::fromUtf8(c.text));
        EXPECT_DOUBLE_EQ(c.reading.fraction, c.fraction);
        EXPECT_EQ(c.reading.color, c.color);
    }
}

}  // namespace
}  // namespace kaliro::servers::testing
