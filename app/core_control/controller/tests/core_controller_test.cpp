/*
 * Takes the controller through whole connect and disconnect cycles and compares three records: the
 * configuration the development core was started with, the requests the host received, and the
 * bars, dialogs and reports produced on the way. Some tests send events to the proxy state
 * controller, as a user's click would, while others call start() and stop() directly to see their
 * futures. The tests first wait for the disconnected status, because a start is refused in other
 * states. Host requests add up until a test clears them, so the expected counts depend on where
 * that happens.
 */
#include "app/core_control/controller/tests/controller_fixture.h"

using namespace kaliro;
using namespace kaliro::core_control;
using namespace kaliro::core_control::testing;
using testenv::waitFor;
using testenv::waitUntil;

namespace {

const QString kBypass = QStringLiteral(
    "localhost;127.*;10.*;172.16.*;172.17.*;172.18.*;172.19.*;172.20.*;172.21.*;172.22.*;172.23.*;172.24.*;172.25.*;"
    "172.26.*;172.27.*;172.28.*;172.29.*;172.30.*;172.31.*;192.168.*");

}  // namespace

// A fresh installation connects in each inbound mode: the stored file is exactly what
// the core was started with, and each mode changes only what it should on the host.
TEST_F(CoreControllerTest, FreshInstallationConnectsInEachInboundMode)
{
    struct Case {
        const char* name;
        std::optional<InboundMode> mode;  // none: never set
        bool elevated;
        bool proxySet;
        bool dnsBlocked;
    };
    // The row without a mode has to stay first: the later rows write the preference and nothing
    // clears it again. The DNS block is expected only where TUN and elevation come together.
    const Case cases[] = {
        {"never set, elevated: TUN with DNS block", std::nullopt, true, false, true},
        {"TUN, not elevated: no DNS block", InboundMode::tun, false, false, false},
        {"system proxy", InboundMode::systemProxy, true, true, false},
        {"filtering platform: neither", InboundMode::wfp, true, false, false},
    };
    CoreController& core = makeController();
    ProxyStateController& state = makeProxyState();
    ASSERT_TRUE(waitForStatus(ZuelStatus::disconnected));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing per row lets the counts below be a plain 1 or 0 instead of running totals.
        host.requests.clear();
        devCore.reset();
        if (c.mode)
            prefs.setInboundMode(*c.mode);
        // Elevation and mode are set before the connect event, so that the start it triggers sees
        // them.
        elevated = c.elevated;

        state.add(ConnectEvent{});
        // The connected status alone is not enough; a restart still under way could replace the
        // configuration that is compared below.
        ASSERT_TRUE(waitUntil([&] { return state.state().status == ZuelStatus::connected && !core.restarting(); }));
        // The host flags get a wait of their own, as they may change after the status has become
        // connected.
        ASSERT_TRUE(waitUntil([&] { return core.systemProxySet() == c.proxySet && core.dnsBlocked() == c.dnsBlocked; }));
        // This preference follows the events: true after the connect event, false after the
        // disconnect event.
        EXPECT_TRUE(prefs.connect());
        // The comparison is byte for byte, with no parsing in between, so a file that differs only
        // in its encoding would fail too.
        EXPECT_EQ(storedConfig().toStdString(), devCore.lastRequest("Start"));
        zuel::ElvoConfig started;
        ASSERT_TRUE(started.ParseFromString(devCore.lastRequest("Start")));
        EXPECT_EQ(core.grpcPort(), started.grpc().port());
        EXPECT_EQ(host.count(RecordingHost::kSetProxy), c.proxySet ? 1u : 0u);
        EXPECT_EQ(host.count(RecordingHost::kDisableDns), c.dnsBlocked ? 1u : 0u);
        if (c.proxySet) {
            quint32 httpPort = 0;
            for (const auto& inbound : started.inboundmanager().handlers())
                if (inbound.tag() == "http")
                    httpPort = inbound.port();
            const std::optional<SystemProxySettings> settings = host.lastProxySettings();
            ASSERT_TRUE(settings);
            EXPECT_EQ(settings->server, QStringLiteral("127.0.0.1:") + QString::number(httpPort));
            EXPECT_EQ(settings->second, std::nullopt);
            EXPECT_EQ(settings->bypass, kBypass);
        }
        if (c.dnsBlocked) {
            // The argument is a list with one 64-bit integer in it, the index of the interface to
            // leave open.
            EXPECT_EQ(host.requests[RecordingHost::kDisableDns].front(), ChannelValue(ChannelList{std::int64_t{7}}));
        }

        state.add(DisconnectEvent{});
        ASSERT_TRUE(waitForStatus(ZuelStatus::disconnected));
        ASSERT_TRUE(waitUntil([&] { return !core.systemProxySet() && !core.dnsBlocked(); }));
        EXPECT_FALSE(prefs.connect());
        // Only what this row set is undone: a row that set no proxy must not send a removal
        // either.
        EXPECT_EQ(host.count(RecordingHost::kRemoveProxy), c.proxySet ? 1u : 0u);
        EXPECT_EQ(host.count(RecordingHost::kUndoDisableDns), c.dnsBlocked ? 1u : 0u);
    }
    // Bars are not cleared between the rows, so this one check covers all four cycles.
    EXPECT_TRUE(notifier.bars().empty());
}

// Both undos run even when the other fails; a failed one keeps its flag (the exit
// clean-up tries again), is logged and reported, and tells the user what to do.
TEST_F(CoreControllerTest, StopUndoesProxyAndDnsBlockIndependently)
{
    const QString proxyText =
        QStringLiteral("Failed to remove system proxy, please remove it mannually at Settings > System Proxy.");
    const QString dnsText = QStringLiteral(
        "Failed to remove the WFP filter for blocking dns traffic of primary NIC, please close this app which can remove the filter");
    struct Case {
        const char* name;
        bool proxyFails;
        bool dnsFails;
    };
    const Case cases[] = {{"both succeed", false, false}, {"proxy removal fails", true, false}, {"DNS undo fails", false, true}};
    CoreController& core = makeController();
    ASSERT_TRUE(waitForStatus(ZuelStatus::disconnected));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.requests.clear();
        host.failures.clear();
        reports.clear();
        // The row whose proxy removal fails leaves this flag set. Without the reset, the next row
        // would start with a leftover from the previous one.
        core.setSystemProxySet(false);
        const std::size_t barsBefore = notifier.bars().size();
        ASSERT_EQ(failureOf(core.start()), QString());  // TUN, elevated: the DNS block is set
        ASSERT_TRUE(core.dnsBlocked());
        // A TUN start sets no system proxy, so the flag is raised by hand; this way a single stop
        // has both undos to do.
        core.setSystemProxySet(true);  // left over, as after an earlier failed removal
        if (c.proxyFails)
            host.failures[RecordingHost::kRemoveProxy] = "denied";
        if (c.dnsFails)
            host.failures[RecordingHost::kUndoDisableDns] = "denied";

        // The stop itself succeeds even when an undo fails; the failure shows only in the flags,
        // bars and reports checked below.
        EXPECT_EQ(failureOf(core.stop()), QString());
        EXPECT_EQ(host.count(RecordingHost::kRemoveProxy), 1u);
        EXPECT_EQ(host.count(RecordingHost::kUndoDisableDns), 1u);
        EXPECT_EQ(core.systemProxySet(), c.proxyFails);
        EXPECT_EQ(core.dnsBlocked(), c.dnsFails);
        QStringList expectedBars;
        QStringList expectedTags;
        if (c.proxyFails) {
            expectedBars << proxyText;
            expectedTags << QStringLiteral("removeSystemProxy error");
        }
        if (c.dnsFails) {
            expectedBars << dnsText;
            expectedTags << QStringLiteral("undoBlockDns error");
        }
        // Bars are cut to those of this row, while the reports were cleared at its beginning and
        // can be compared whole. With no failure both lists must be empty.
        EXPECT_EQ(notifier.barTexts().mid(static_cast<int>(barsBefore)), expectedBars);
        EXPECT_EQ(reportTags(), expectedTags);
        ASSERT_TRUE(waitForStatus(ZuelStatus::disconnected));
        // A DNS block left in place is undone by the next stop (or the exit clean-up).
        if (c.dnsFails) {
            // The injected failure has to go first, or the second stop would fail to undo the
            // block in the same way.
            host.failures.clear();
            ASSERT_EQ(failureOf(core.start()), QString());
            ASSERT_EQ(failureOf(core.stop()), QString());
            EXPECT_FALSE(core.dnsBlocked());
        }
    }
}

// A runner that cannot stop still gets the system proxy removed, then the stop fails;
// the status it leaves does not block the next start.
TEST_F(CoreControllerTest, FailedRunnerStopStillRemovesTheProxy)
{
    prefs.setInboundMode(InboundMode::systemProxy);
    CoreController& core = makeController();
    ASSERT_TRUE(waitForStatus(ZuelStatus::disconnected));
    ASSERT_EQ(failureOf(core.start()), QString());
    ASSERT_TRUE(core.systemProxySet());

    // The failure is used up by the first stop: the second one below succeeds with no reset in
    // between.
    devCore.fail("Stop", "cannot stop now", 1);
    // The caller gets the runner's own text, although the proxy was removed and its flag cleared
    // during the same call.
    EXPECT_EQ(failureOf(core.stop()), QStringLiteral("cannot stop now"));
    EXPECT_FALSE(core.systemProxySet());
    EXPECT_EQ(host.count(RecordingHost::kRemoveProxy), 1u);
    EXPECT_TRUE(reportTags().contains(QStringLiteral("stop error")));
    EXPECT_TRUE(logged(QStringLiteral("stop error")));

    // The core still runs; stopping again works, and so does a new start.
    ASSERT_EQ(failureOf(core.stop()), QString());
    ASSERT_TRUE(waitForStatus(ZuelStatus::disconnected));
    EXPECT_EQ(failureOf(core.start()), QString());
    EXPECT_EQ(core.status(), ZuelStatus::connected);
}

// What the user sees when a connect fails, and that the status is disconnected again
// afterwards, so the next try can start.
TEST_F(CoreControllerTest, StartFailuresAsTheUserSeesThem)
{
    // `arrange` prepares the one thing that goes wrong, and `message` is the full text of the
    // resulting bar, prefix included.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString message;
        bool approvalDialog = false;
    };
    const Case cases[] = {
        {"missing DNS server",
         [&] {
             // The rule names a DNS server that the store does not have. The row is stored under
             // the same name that the preference selects; otherwise the faulty rules would not be
             // used.
             reader->customModes[QStringLiteral("mine")] = CustomRouteModeRow{
                 QStringLiteral("mine"), parse<zuel::RouterConfig>(R"(rules { ruleName: "all" matchAll: true outboundTag: "direct" })"),
                 parse<zuel::DnsRules>(R"(rules { dnsServerName: "Gone DNS" domainTags: "x" })")};
             prefs.setRoutingMode(QStringLiteral("mine"));
         },
         QStringLiteral("Failed to start: DNS server Gone DNS not found")},
        {"missing app set",
         [&] {
             // This replaces the row of the previous case under the same key, so its missing DNS
             // server cannot get in the way of the missing app set.
             reader->customModes[QStringLiteral("mine")] = CustomRouteModeRow{
                 QStringLiteral("mine"), parse<zuel::RouterConfig>(R"(rules { ruleName: "apps" appTags: "Nope" outboundTag: "direct" })"),
                 {}};
             prefs.setRoutingMode(QStringLiteral("mine"));
         },
         QStringLiteral("Failed to start: App set Nope not found")},
        {"core start error", [&] { devCore.fail("Start", "port in use", 1); }, QStringLiteral("Failed to start: port in use")},
        {"needs approval", [&] { devCore.fail("Start", "extension needs user approval", 1); },
         QStringLiteral("Failed to start: extension needs user approval"), true},
    };
    makeController();
    ProxyStateController& state = makeProxyState();
    ASSERT_TRUE(waitForStatus(ZuelStatus::disconnected));
    // The bars are compared as text, so the language is fixed here; the override is shared state
    // and is taken back at the end of the test.
    setCurrentLocalizations(AppLocalizations{Language::english});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Going back to a built-in mode keeps a custom mode from an earlier case from failing this
        // start first. arrange() must come after it, or its own choice of mode would be
        // overwritten.
        prefs.setRoutingMode(DefaultRouteMode::black);
        devCore.reset();
        c.arrange();
        const std::size_t barsBefore = notifier.bars().size();
        const std::size_t dialogsBefore = notifier.dialogs().size();
        state.add(ConnectEvent{});
        ASSERT_TRUE(waitUntil([&] { return notifier.bars().size() > barsBefore; }));
        EXPECT_EQ(notifier.barTexts().last(), c.message);
        // Approval adds a dialog on top of the bar; the other failures show the bar alone.
        EXPECT_EQ(notifier.dialogs().size() - dialogsBefore, c.approvalDialog ? 1u : 0u);
        ASSERT_TRUE(waitForStatus(ZuelStatus::disconnected));
        // Host requests are not cleared in this loop, so zero means that none of the failed starts
        // so far got as far as blocking DNS.
        EXPECT_EQ(host.count(RecordingHost::kDisableDns), 0u);
    }
    // The landing node of the manual chain was deleted: the builder's own text.
    prefs.setRoutingMode(DefaultRouteMode::black);
    // No node with id 42 exists in the store. Only the prefix of the bar is checked, as the rest
    // is worded by the builder.
    prefs.setProxySelectorManualLandHandlers({42});
    const std::size_t barsBefore = notifier.bars().size();
    state.add(ConnectEvent{});
    ASSERT_TRUE(waitUntil([&] { return notifier.bars().size() > barsBefore; }));
    EXPECT_TRUE(notifier.barTexts().last().startsWith(QStringLiteral("Failed to start: "))) << notifier.barTexts().last().toStdString();
    EXPECT_EQ(controller->status(), ZuelStatus::disconnected);
    setCurrentLocalizations(std::nullopt);
}

// start() changes the status to preparing before it returns, so a second call is refused while the
// first future is still open. The third call comes after the first has succeeded and is refused as
// well, this time because the core is connected.
TEST_F(CoreControllerTest, SecondStartIsRefusedWhileOneRuns)
{
    CoreController& core = makeController();
    ASSERT_TRUE(waitForStatus(ZuelStatus::disconnected));
    auto first = core.start();
    EXPECT_EQ(core.status(), ZuelStatus::preparing);
    EXPECT_EQ(failureOf(core.start()), QStringLiteral("cannot start when not disconnected"));
    EXPECT_EQ(failureOf(first), QString());
    EXPECT_EQ(failureOf(core.start()), QStringLiteral("cannot start when not disconnected"));
}

// The Windows session ends in system-proxy mode: the proxy goes once and a later start
// in the same process does not set it again.
TEST_F(CoreControllerTest, ShutdownNoticeRemovesTheProxyForGood)
{
    prefs.setInboundMode(InboundMode::systemProxy);
    CoreController& core = makeController();
    ASSERT_TRUE(waitForStatus(ZuelStatus::disconnected));
    ASSERT_EQ(failureOf(core.start()), QString());
    ASSERT_EQ(failureOf(core.notifyShutdown()), QString());
    EXPECT_EQ(host.count(RecordingHost::kRemoveProxy), 1u);
    EXPECT_FALSE(core.systemProxySet());
    ASSERT_EQ(failureOf(core.stop()), QString());
    // The count is still 1: the stop finds the proxy flag cleared and sends no second removal.
    EXPECT_EQ(host.count(RecordingHost::kRemoveProxy), 1u);
    ASSERT_EQ(failureOf(core.start()), QString());
    // The second start succeeds, yet the total stays at the one request made by the first start.
    EXPECT_EQ(host.count(RecordingHost::kSetProxy), 1u);
}
