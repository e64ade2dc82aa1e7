/*
 * Sends changes to a core that is already connected and looks at both ends: what the future tells
 * the caller, and which request the development core recorded. Two tables cover the plain changes,
 * one with requests that succeed and one with requests the core refuses. Their rows are closures
 * that run only after connect(), so a row can set a preference just before its call. As a future
 * may finish before its request goes out, the table loops wait on the call count before they judge
 * the outcome. Proxy sharing, the log stream and the latency test take several steps and have
 * tests of their own.
 */
#include "app/base/single_shot_timer.h"
#include "app/core_control/controller/tests/controller_fixture.h"

#include <QHostAddress>
#include <QTcpServer>

#include <functional>

using namespace kaliro;
using namespace kaliro::core_control;
using namespace kaliro::core_control::testing;
using namespace zuel::clientgrpc;
using namespace std::chrono_literals;
using testenv::waitFor;
using testenv::waitUntil;

namespace {

zuel::common::geo::Domain fullDomain(const char* value)
{
    zuel::common::geo::Domain domain;
    domain.set_type(zuel::common::geo::Full);
    domain.set_value(value);
    return domain;
}

// The caller has to name the message type, since it cannot be deduced from the bytes.
template <typename Message>
Message parsed(const std::string& bytes)
{
    Message message;
    message.ParseFromString(bytes);
    return message;
}

}  // namespace

// Each change reaches the running core as its request, and the core keeps running.
// Changes the caller does not wait for may finish before the request is sent.
TEST_F(LiveChangesTest, ChangesReachTheConnectedCore)
{
    // `method` is the bare name; the loop puts "ClientService." in front of it for counting and
    // look-up. `check` gets the raw request bytes, because the message type differs from row to
    // row.
    struct Case {
        const char* method;
        std::function<QFuture<void>()> push;
        std::function<void(const std::string& request)> check;
    };
    const std::vector<Case> cases = {
        {"AddGeoDomain", [&] { return controller->addGeoDomain(QStringLiteral("Mine"), fullDomain("example.org")); },
         [](const std::string& bytes) {
             const auto request = parsed<GeoDomainRequest>(bytes);
             EXPECT_EQ(request.domainsetname(), "Mine");
             EXPECT_EQ(request.domain().value(), "example.org");
             EXPECT_EQ(request.domain().type(), zuel::common::geo::Full);
         }},
        {"RemoveGeoDomain", [&] { return controller->removeGeoDomain(QStringLiteral("Mine"), fullDomain("example.net")); },
         [](const std::string& bytes) { EXPECT_EQ(parsed<GeoDomainRequest>(bytes).domain().value(), "example.net"); }},
        {"ChangeSelector", [&] { return controller->removeSelector(QStringLiteral("Old")); },
         [](const std::string& bytes) {
             // Removing a selector travels as a ChangeSelector request whose list of additions
             // stays empty.
             const auto request = parsed<ChangeSelectorRequest>(bytes);
             EXPECT_EQ(request.selectortoremove(), "Old");
             EXPECT_EQ(request.selectorstoadd_size(), 0);
         }},
        {"UpdateSelectorFilter",
         [&] {
             zuel::SelectorConfig selector;
             // The tag is not ASCII, so the row also shows that such text reaches the core
             // unchanged.
             selector.set_tag("代理");
             selector.mutable_filter()->add_handlerids(12);
             selector.mutable_filter()->set_inverse(true);
             return controller->updateSelectorFilter(selector);
         },
         [](const std::string& bytes) {
             const auto request = parsed<UpdateSelectorFilterRequest>(bytes);
             EXPECT_EQ(request.tag(), "代理");
             ASSERT_EQ(request.filter().handlerids_size(), 1);
             EXPECT_EQ(request.filter().handlerids(0), 12u);
             EXPECT_TRUE(request.filter().inverse());
         }},
        {"SetSubscriptionInterval", [&] { return controller->setSubscriptionInterval(45); },
         [](const std::string& bytes) { EXPECT_EQ(parsed<SetSubscriptionIntervalRequest>(bytes).interval(), 45); }},
        {"SetAutoSubscriptionUpdate", [&] { return controller->setAutoSubscriptionUpdate(true); },
         [](const std::string& bytes) { EXPECT_TRUE(parsed<SetAutoSubscriptionUpdateRequest>(bytes).enable()); }},
        {"SetOutboundHandlerSpeed",
         [&] {
             // The mode is set inside the closure because in manual mode the same call sends
             // nothing, as the next test shows, and the wait for the request would then run out.
             prefs.setProxySelectorMode(ProxySelectorMode::automatic);
             return controller->reportHandlerSpeed(QStringLiteral("12"), 3000);
         },
         [](const std::string& bytes) {
             const auto request = parsed<SetOutboundHandlerSpeedRequest>(bytes);
             EXPECT_EQ(request.tag(), "12");
             EXPECT_EQ(request.speed(), 3000);
         }},
        {"ToggleLogAppId", [&] { return controller->toggleLogAppId(true); },
         [](const std::string& bytes) { EXPECT_TRUE(parsed<ToggleLogAppIdRequest>(bytes).enable()); }},
        {"ToggleUserLog", [&] { return controller->disableUserLog(); },
         [](const std::string& bytes) { EXPECT_FALSE(parsed<ToggleUserLogRequest>(bytes).enable()); }},
    };
    connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        const std::string method = std::string("ClientService.") + c.method;
        // The count is taken before the push and must then grow by exactly one: from 0 the loop
        // waits for 1. Reading lastRequest() before that could find no request yet.
        const int before = calls(method);
        EXPECT_EQ(failureOf(c.push()), QString());
        ASSERT_TRUE(waitUntil([&] { return calls(method) == before + 1; }));
        c.check(devCore.lastRequest(method));
    }
    // Status and Stop count are read once, after the whole table, so a stop caused by one of the
    // rows shows up here.
    settle();
    EXPECT_EQ(controller->status(), ZuelStatus::connected);
    EXPECT_EQ(calls("Stop"), 0);
}

// Node speeds are reported only while the core picks nodes by itself.
TEST_F(LiveChangesTest, HandlerSpeedIsNotReportedInManualSelection)
{
    connect();
    prefs.setProxySelectorMode(ProxySelectorMode::manual);
    // Leaving the report out is no failure for the caller: the future succeeds. The zero count is
    // read only after settle(), since a finished future does not prove that nothing is still to be
    // sent.
    EXPECT_EQ(failureOf(controller->reportHandlerSpeed(QStringLiteral("12"), 3000)), QString());
    settle();
    EXPECT_EQ(calls("ClientService.SetOutboundHandlerSpeed"), 0);
}

// A failed request takes the way of its change: geo-domain changes are shown and stop
// the core, selector changes stop it and fail, the others are logged or passed on
// while the core keeps running.
TEST_F(LiveChangesTest, FailedChangesTakeTheirOwnWay)
{
    // `shown` means that a new bar consists of exactly the core's error text. `stopsCore` also
    // decides how the loop waits: for the disconnected status, or for things to settle with the
    // core still connected.
    struct Case {
        const char* method;
        std::function<QFuture<void>()> push;
        QString callerFailure;  // empty: the caller's future succeeds
        QString loggedTag;      // empty: nothing logged under a tag of its own
        bool stopsCore;
        bool shown;
    };
    // One text serves as the injected error, the failure expected by the caller and the bar looked
    // for, so a match proves that the core's own message came through.
    const QString refused = QStringLiteral("core refused");
    const std::vector<Case> cases = {
        {"AddGeoDomain", [&] { return controller->addGeoDomain(QStringLiteral("Mine"), fullDomain("example.org")); }, {},
         QStringLiteral("addGeoDomain error"), true, true},
        {"RemoveGeoDomain", [&] { return controller->removeGeoDomain(QStringLiteral("Mine"), fullDomain("example.org")); }, {},
         QStringLiteral("removeGeoDomain error"), true, true},
        {"ChangeSelector", [&] { return controller->removeSelector(QStringLiteral("Old")); }, refused, {}, true, false},
        {"RemoveInbound",
         [&] {
             // applyProxyShare() takes its direction from the preference; with sharing off it
             // sends RemoveInbound.
             prefs.setProxyShare(false);
             return controller->applyProxyShare();
         },
         {}, QStringLiteral("remove proxyShare inbound error"), false, false},
        {"SetSubscriptionInterval", [&] { return controller->setSubscriptionInterval(45); }, {},
         QStringLiteral("setSubscriptionInterval error"), false, false},
        {"ToggleUserLog", [&] { return controller->disableUserLog(); }, {}, QStringLiteral("toggleUserLog error"), false, false},
        {"ToggleLogAppId", [&] { return controller->toggleLogAppId(false); }, refused, {}, false, false},
    };
    connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        // A row that stops the core leaves it disconnected, so the next row has to start it again
        // before its change can reach a running core.
        if (controller->status() != ZuelStatus::connected) {
            ASSERT_EQ(failureOf(controller->start()), QString());
            ASSERT_TRUE(waitForStatus(ZuelStatus::connected));
        }
        const std::string method = std::string("ClientService.") + c.method;
        // The failure is armed for this one method, after the restart above, so it meets the
        // change and not the start.
        devCore.fail(method, refused.toStdString(), 1, 13);
        // Bars pile up over the rows. With 2 bars before the push and 3 after it, mid(2) leaves
        // just the new one.
        const qsizetype barsBefore = notifier.barTexts().size();
        EXPECT_EQ(failureOf(c.push()), c.callerFailure);
        ASSERT_TRUE(waitUntil([&] { return calls(method) >= 1; }));
        if (c.stopsCore) {
            EXPECT_TRUE(waitForStatus(ZuelStatus::disconnected));
        } else {
            settle();
            EXPECT_EQ(controller->status(), ZuelStatus::connected);
        }
        if (!c.loggedTag.isEmpty()) {
            // The log line is waited for, because the caller's future may already have succeeded
            // before the error is logged.
            EXPECT_TRUE(waitUntil([&] { return logged(c.loggedTag); }));
        }
        const QStringList bars = notifier.barTexts().mid(barsBefore);
        // contains() compares whole entries, so a bar that merely included the refusal within a
        // longer text would not count as shown.
        EXPECT_EQ(bars.contains(refused), c.shown) << bars.join(u'|').toStdString();
        devCore.reset();
    }
}

// Turning sharing on adds the rebuilt configuration's sharing inbound to the running
// core; turning it off removes it by its tag.
TEST_F(LiveChangesTest, ProxyShareAddsAndRemovesTheSharingInbound)
{
    connect();
    // Both preferences must be in place before applyProxyShare(), which builds the inbound from
    // them; the port is compared with the preference further down.
    prefs.setProxyShare(true);
    prefs.setProxyShareListenPort(freeLoopbackPort());
    ASSERT_EQ(failureOf(controller->applyProxyShare()), QString());
    ASSERT_EQ(calls("ClientService.AddInbound"), 1);
    const auto added = lastRequest<AddInboundRequest>("AddInbound");
    EXPECT_EQ(added.handlerconfig().tag(), "proxyShare");
    EXPECT_EQ(added.handlerconfig().port(), static_cast<quint32>(prefs.proxyShareListenPort()));
    EXPECT_TRUE(logged(QStringLiteral("proxyShare inbound added")));
    // The file is parsed and searched by tag, so the inbound's position among the handlers does
    // not matter.
    zuel::ElvoConfig stored;
    ASSERT_TRUE(stored.ParseFromString(storedConfig().toStdString()));
    const auto& inbounds = stored.inboundmanager().handlers();
    EXPECT_TRUE(std::any_of(inbounds.begin(), inbounds.end(), [](const auto& inbound) { return inbound.tag() == "proxyShare"; }))
        << "the stored file matches the running core";

    // This half relies on the first one: the inbound added above is the one now removed, and the
    // tag is what identifies it to the core.
    prefs.setProxyShare(false);
    ASSERT_EQ(failureOf(controller->applyProxyShare()), QString());
    ASSERT_EQ(calls("ClientService.RemoveInbound"), 1);
    EXPECT_EQ(lastRequest<RemoveInboundRequest>("RemoveInbound").tag(), "proxyShare");
    EXPECT_TRUE(logged(QStringLiteral("proxyShare inbound removed")));
}

// The connection log streams what the core writes until the listener cancels it.
TEST_F(LiveChangesTest, UserLogStreamDeliversTheCoreRecords)
{
    connect();
    // The list, the context and the timer are declared before the stream that refers to them, so
    // they are destroyed after it.
    QList<zuel::userlogger::UserLogMessage> received;
    QObject context;
    QtSingleShotTimer tick;
    auto stream = controller->userLogStream(
        &context, {[&](QList<zuel::userlogger::UserLogMessage> batch) { received += batch; }, [](const std::exception_ptr&) {}, [] {}},
        StreamPace{tick, 16ms});
    zuel::userlogger::UserLogMessage record;
    // Calling the mutable accessor is enough to mark the submessage as present, even with no field
    // set. That presence survives serialization and is what has_errormessage() tests below.
    record.mutable_errormessage();
    // The record is emitted again on each poll until emitUserLog() returns at least 1, as the
    // stream may not have reached the core when userLogStream() returns. Repeats do no harm, since
    // only the first record received is examined.
    ASSERT_TRUE(waitUntil([&] { return devCore.emitUserLog(record.SerializeAsString()) >= 1; }));
    ASSERT_TRUE(waitUntil([&] { return !received.empty(); }));
    EXPECT_TRUE(received.front().has_errormessage());
    stream->cancel();
}

// The latency test through the core answers the core's ping, and passes its failure on.
TEST_F(LiveChangesTest, RttTestThroughCore)
{
    // No port is given, so the system picks a free one. Nothing here accepts the connection; a
    // listening port is enough for a TCP connect to succeed.
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    connect();
    auto ping = controller->rttTestThroughCore(QStringLiteral("127.0.0.1"), listener.serverPort());
    // The future must be known to have succeeded before result() is read, because result()
    // rethrows a stored exception.
    ASSERT_EQ(failureOf(ping), QString());
    EXPECT_GE(ping.result(), 1);
    const auto request = lastRequest<RttTestRequest>("RttTest");
    EXPECT_EQ(request.addr(), "127.0.0.1");
    EXPECT_EQ(request.port(), listener.serverPort());

    // The port is saved before close(), since serverPort() returns 0 once the server no longer
    // listens. The second test then aims at a port that was open a moment ago, and its failure
    // must leave the core connected.
    const quint16 closed = listener.serverPort();
    listener.close();
    EXPECT_NE(failureOf(controller->rttTestThroughCore(QStringLiteral("127.0.0.1"), closed)), QString());
    EXPECT_EQ(controller->status(), ZuelStatus::connected);
}
