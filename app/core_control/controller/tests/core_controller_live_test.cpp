#include "app/core_control/controller/tests/controller_fixture.h"
#include "app/core_control/config/outbound_sections.h"

#include "app/store/dao/outbound_handler_dao.h"

using namespace kaliro;
using namespace kaliro::core_control;
using namespace kaliro::core_control::testing;
using testenv::drainEvents;
using testenv::waitFor;
using testenv::waitUntil;

// Between two built-in modes the running core is updated in place with the rebuilt
// router and geo sections, and the stored file matches the running core.
TEST_F(LiveChangesTest, BuiltInModeSwitchUpdatesTheCoreInPlace)
{
    connect();
    const quint32 port = *controller->grpcPort();
    proxyState->add(RoutingModeChangedEvent{DefaultRouteMode::white});
    ASSERT_TRUE(waitUntil([&] { return calls("ClientService.ChangeRoutingMode") == 1; }));
    settle();
    zuel::ElvoConfig stored;
    ASSERT_TRUE(stored.ParseFromString(storedConfig().toStdString()));
    const auto request = lastRequest<zuel::clientgrpc::ChangeRoutingModeRequest>("ChangeRoutingMode");
    EXPECT_EQ(request.routerconfig().SerializeAsString(), stored.router().SerializeAsString());
    EXPECT_EQ(request.geoconfig().SerializeAsString(), stored.geo().SerializeAsString());
    EXPECT_EQ(stored.grpc().port(), port) << "the rebuild keeps the running core's port";
    EXPECT_EQ(calls("Start"), 0);
    EXPECT_EQ(controller->status(), ZuelStatus::connected);
}

TEST_F(LiveChangesTest, SwitchToACustomModeRestartsTheCore)
{
    reader->customModes[QStringLiteral("mine")] = CustomRouteModeRow{
        QStringLiteral("mine"), parse<zuel::RouterConfig>(R"(rules { ruleName: "all" matchAll: true outboundTag: "direct" })"), {}};
    connect();
    store::CustomRouteMode mine;
    mine.id = 1;
    mine.name = QStringLiteral("mine");
    mine.routerConfig = reader->customModes[QStringLiteral("mine")].routerConfig;
    proxyState->add(RoutingModeChangedEvent{mine});
    ASSERT_TRUE(waitUntil([&] { return calls("Start") == 1 && controller->status() == ZuelStatus::connected && !controller->restarting(); }));
    EXPECT_EQ(calls("Stop"), 1);
    EXPECT_EQ(calls("ClientService.ChangeRoutingMode"), 0);
    zuel::ElvoConfig started;
    ASSERT_TRUE(started.ParseFromString(devCore.lastRequest("Start")));
    ASSERT_GT(started.router().rules_size(), 0);
    EXPECT_EQ(started.router().rules(started.router().rules_size() - 1).rulename(), "all");
}

// Selector pushes reach the core only for selectors the routing mode uses; the
// proxy selector's balancer goes through at once.
TEST_F(LiveChangesTest, SelectorPushesForActiveSelectorsOnly)
{
    connect();
    proxyState->add(BalanceStrategyChangedEvent{BalanceStrategy::RANDOM});
    ASSERT_TRUE(waitUntil([&] { return calls("ClientService.UpdateSelectorBalancer") == 1; }));
    const auto request = lastRequest<zuel::clientgrpc::UpdateSelectorBalancerRequest>("UpdateSelectorBalancer");
    EXPECT_EQ(request.tag(), "代理");
    EXPECT_EQ(request.balancestrategy(), zuel::RANDOM);

    zuel::SelectorConfig unused;
    unused.set_tag("Unused");
    ASSERT_EQ(failureOf(controller->changeSelector(unused)), QString());
    EXPECT_EQ(calls("ClientService.ChangeSelector"), 0);

    // A changed proxy selector that picks no single fastest node clears the in-use marks.
    std::vector<zuel::clientgrpc::HandlerBeingUsed> inUse;
    QObject context;
    auto subscription = controller->handlerInUseStream().subscribe(&context, [&](const auto& used) { inUse.push_back(used); });
    zuel::SelectorConfig proxy;
    proxy.set_tag("代理");
    proxy.set_strategy(zuel::ALL_OK);
    ASSERT_EQ(failureOf(controller->changeSelector(proxy)), QString());
    EXPECT_EQ(calls("ClientService.ChangeSelector"), 1);
    ASSERT_TRUE(waitUntil([&] { return !inUse.empty(); }));
    EXPECT_TRUE(inUse.back().tag4().empty());
}

// A failed push stops the core and fails the call.
TEST_F(LiveChangesTest, FailedPushStopsTheCore)
{
    connect();
    devCore.fail("ClientService.SwitchFakeDns", "core refused", 1, 13);
    EXPECT_EQ(failureOf(controller->setFakeDns(false)), QStringLiteral("core refused"));
    EXPECT_TRUE(waitForStatus(ZuelStatus::disconnected));
}

// Quick changes reach the core in the order they were made: each waits for the
// reply to the one before.
TEST_F(LiveChangesTest, ChangesReachTheCoreInOrder)
{
    connect();
    devCore.hold("ClientService.SwitchFakeDns");
    auto off = controller->setFakeDns(false);
    ASSERT_TRUE(waitUntil([&] { return calls("ClientService.SwitchFakeDns") == 1; }));
    auto on = controller->setFakeDns(true);
    settle();
    EXPECT_EQ(calls("ClientService.SwitchFakeDns"), 1) << "the second change waits for the first reply";
    devCore.release("ClientService.SwitchFakeDns");
    EXPECT_EQ(failureOf(off), QString());
    EXPECT_EQ(failureOf(on), QString());
    EXPECT_EQ(calls("ClientService.SwitchFakeDns"), 2);
    EXPECT_TRUE(lastRequest<zuel::clientgrpc::SwitchFakeDnsRequest>("SwitchFakeDns").enable());
}

// The first result of each set-table watch is the content the core has; a change
// after it pushes the geo sets once.
TEST_F(LiveChangesTest, SetTableChangePushesGeoOnce)
{
    connect();
    ASSERT_TRUE(waitUntil([&] { return CoreControllerTestAccess::setTablesWatched(*controller); }));
    settle();
    EXPECT_EQ(calls("ClientService.UpdateGeo"), 0);
    store::AtomicDomainSetsCompanion row;
    row.name = QStringLiteral("Mine");
    ASSERT_TRUE(waitFor(database->insert(row)));
    ASSERT_TRUE(waitUntil([&] { return calls("ClientService.UpdateGeo") == 1; }));
    settle();
    EXPECT_EQ(calls("ClientService.UpdateGeo"), 1);
    EXPECT_TRUE(logged(QStringLiteral("atomic domain set update")));
}

// Events of the running core: a node error re-tests the node and marks it unusable,
// the nodes in use are published, node and subscription updates are passed on.
TEST_F(LiveChangesTest, EventStream)
{
    store::OutboundHandler node;
    zuel::HandlerConfig config;
    config.mutable_outbound()->set_address("192.0.2.1");
    config.mutable_outbound()->set_port(443);
    node.config = config;
    node.speed = 5;
    auto inserted = store::OutboundHandlerDao(*database).insertNode(node);
    ASSERT_TRUE(waitFor(inserted));
    const qint64 id = inserted.result().id;
    connect();
    ASSERT_TRUE(waitForEventStream());

    std::vector<zuel::clientgrpc::HandlerBeingUsed> inUse;
    QObject context;
    auto subscription = controller->handlerInUseStream().subscribe(&context, [&](const auto& used) { inUse.push_back(used); });

    usabilityReply.set_ping(0);
    usabilityReply.set_ip("192.0.2.1");
    zuel::clientgrpc::CommunicateMessage message;
    message.mutable_handlererror()->set_tag(nodeTag(id));
    message.mutable_handlererror()->set_error("connection refused");
    ASSERT_EQ(devCore.emitCommunicate(message.SerializeAsString()), 1);
    ASSERT_TRUE(waitUntil([&] { return !nodeList.reloaded.empty(); }));
    EXPECT_EQ(nodeList.reloaded.back(), id);
    ASSERT_EQ(usabilityRequests.size(), 1u);
    EXPECT_EQ(usabilityRequests[0].handler().outbound().tag(), nodeTag(id));
    auto stored = store::OutboundHandlerDao(*database).nodeById(id);
    ASSERT_TRUE(waitFor(stored));
    EXPECT_EQ(stored.result()->ok, -1);
    EXPECT_EQ(stored.result()->speed, 0);
    EXPECT_EQ(stored.result()->serverIp, QStringLiteral("192.0.2.1"));

    // In automatic selection a node error is only logged.
    prefs.setProxySelectorMode(ProxySelectorMode::automatic);
    ASSERT_EQ(devCore.emitCommunicate(message.SerializeAsString()), 1);
    settle();
    EXPECT_EQ(usabilityRequests.size(), 1u);

    message.Clear();
    message.mutable_handlerbeingused()->set_tag4("7-8");
    message.mutable_handlerbeingused()->set_tag6("9");
    ASSERT_EQ(devCore.emitCommunicate(message.SerializeAsString()), 1);
    ASSERT_TRUE(waitUntil([&] { return !inUse.empty() && inUse.back().tag4() == "7-8"; }));
    EXPECT_EQ(inUse.back().tag6(), "9");

    message.Clear();
    message.mutable_handlerupdated()->set_id(77);
    ASSERT_EQ(devCore.emitCommunicate(message.SerializeAsString()), 1);
    ASSERT_TRUE(waitUntil([&] { return nodeList.reloaded.back() == 77; }));

    message.Clear();
    message.mutable_subscriptionupdate();
    ASSERT_EQ(devCore.emitCommunicate(message.SerializeAsString()), 1);
    ASSERT_TRUE(waitUntil([&] { return updater.notices == 1; }));
    EXPECT_TRUE(logged(QStringLiteral("subscription update")));
}

// A core that ends by itself: the status follows, the event stream and the watches
// close, and the next connect talks to the new core on its new port.
TEST_F(LiveChangesTest, CoreEndedByItselfThenNewConnectOnANewPort)
{
    connect();
    const quint32 firstPort = *controller->grpcPort();
    ASSERT_EQ(failureOf(controller->notifyHandlerChange()), QString());
    EXPECT_EQ(calls("ClientService.NotifyHandlerChange"), 1);
    ASSERT_TRUE(waitForEventStream());

    devCore.exit("the core crashed");
    ASSERT_TRUE(waitForStatus(ZuelStatus::disconnected));
    EXPECT_FALSE(CoreControllerTestAccess::communicateOpen(*controller));
    EXPECT_FALSE(CoreControllerTestAccess::setTablesWatched(*controller));
    settle();
    EXPECT_EQ(calls("Start"), 0) << "alwaysOn is off";

    proxyState->add(ConnectEvent{});
    ASSERT_TRUE(waitForStatus(ZuelStatus::connected));
    EXPECT_NE(*controller->grpcPort(), firstPort);
    ASSERT_EQ(failureOf(controller->notifyHandlerChange()), QString());
    EXPECT_EQ(calls("ClientService.NotifyHandlerChange"), 2);
    ASSERT_TRUE(waitForEventStream());
}

// A change stored while a restart runs, after that restart built its configuration,
// still reaches the core: every call made during the restart (of either kind) joins
// exactly one more restart, and its future ends with that one. The always-on restart
// stays out of both.
TEST_F(LiveChangesTest, ChangesDuringARestartGetOneMoreRestart)
{
    prefs.setAlwaysOn(true);
    connect();
    devCore.hold("Start");
    QFuture<void> first = controller->restartIfConnected();
    ASSERT_TRUE(waitUntil([&] { return devCore.heldCalls("Start") == 1; }));
    prefs.setRejectQuicHysteria(false);
    QFuture<void> joined = controller->restartIfConnected();
    QFuture<void> inboundMode = controller->applyInboundMode();
    int startsWhenFirstEnded = -1;
    whenFinished(first, controller.get(), [&](Outcome<void>) { startsWhenFirstEnded = calls("Start"); });
    EXPECT_TRUE(controller->restarting());
    devCore.release("Start");

    EXPECT_EQ(failureOf(joined), QString());
    EXPECT_EQ(startsWhenFirstEnded, 1);
    EXPECT_TRUE(inboundMode.isFinished());
    EXPECT_EQ(calls("Start"), 2);
    EXPECT_EQ(calls("Stop"), 2);
    zuel::ElvoConfig started;
    ASSERT_TRUE(started.ParseFromString(devCore.lastRequest("Start")));
    EXPECT_FALSE(started.hysteria2rejectquic()) << "the change made during the first restart";
    EXPECT_FALSE(controller->restarting());
    EXPECT_EQ(controller->status(), ZuelStatus::connected);
    settle();
    EXPECT_EQ(calls("Start"), 2);
    EXPECT_TRUE(restartTimer.pauses.empty()) << "the always-on restart never ran";
}

// With connect and alwaysOn a core that ended is started again at once; while starts
// keep failing, restarts back off; setExiting stops them.
TEST_F(LiveChangesTest, AlwaysOnRestartIsImmediateThenBacksOff)
{
    prefs.setAlwaysOn(true);
    connect();
    ASSERT_TRUE(waitForEventStream());
    devCore.exit("gone");
    ASSERT_TRUE(waitUntil([&] { return restartTimer.isActive(); }));
    restartTimer.fire();
    ASSERT_TRUE(waitUntil([&] { return calls("Start") == 1 && controller->status() == ZuelStatus::connected; }));
    EXPECT_EQ(restartTimer.pauses, (std::vector<std::chrono::milliseconds>{0ms}));

    devCore.fail("Start", "still broken", -1);
    ASSERT_TRUE(waitForEventStream());
    devCore.exit("gone again");
    // Immediate after a connected run, then doubling from 200 ms up to 800 ms.
    const std::vector<std::chrono::milliseconds> pauses = {0ms, 0ms, 200ms, 400ms, 800ms, 800ms};
    for (std::size_t i = 2; i <= pauses.size(); ++i) {
        ASSERT_TRUE(waitUntil([&] { return restartTimer.isActive(); }));
        EXPECT_EQ(restartTimer.pauses, std::vector(pauses.begin(), pauses.begin() + static_cast<std::ptrdiff_t>(i)));
        const int before = calls("Start");
        restartTimer.fire();
        ASSERT_TRUE(waitUntil([&] { return calls("Start") == before + 1; }));
    }
    ASSERT_TRUE(waitUntil([&] { return restartTimer.isActive(); }));
    controller->setExiting();
    EXPECT_FALSE(restartTimer.isActive());
    EXPECT_TRUE(prefs.connect()) << "exiting keeps the preference for the next launch";
}

// At launch a stopped core is started when connect and alwaysOn are set.
TEST_F(LiveChangesTest, LaunchStartsAnAlwaysOnCore)
{
    struct Case {
        bool alwaysOn;
        int starts;
    };
    for (const Case c : {Case{true, 1}, Case{false, 0}}) {
        SCOPED_TRACE(c.alwaysOn);
        devCore.reset();
        restartTimer.pauses.clear();
        prefs.setConnect(true);
        prefs.setAlwaysOn(c.alwaysOn);
        makeController();
        ASSERT_TRUE(waitForStatus(ZuelStatus::disconnected));
        if (c.alwaysOn) {
            ASSERT_TRUE(waitUntil([&] { return restartTimer.isActive(); }));
            EXPECT_EQ(restartTimer.pauses, (std::vector<std::chrono::milliseconds>{0ms}));
            restartTimer.fire();
            ASSERT_TRUE(waitForStatus(ZuelStatus::connected));
        } else {
            EXPECT_FALSE(restartTimer.isActive());
            EXPECT_TRUE(restartTimer.pauses.empty());
        }
        EXPECT_EQ(calls("Start"), c.starts);
        if (controller->status() == ZuelStatus::connected) {
            prefs.setConnect(false);
            ASSERT_EQ(failureOf(controller->stop()), QString());
        }
        ASSERT_TRUE(waitForStatus(ZuelStatus::disconnected));
        controller.reset();
    }
}

// Without a connected core the pushes do nothing and the RTT test refuses.
TEST_F(LiveChangesTest, NothingIsSentToACoreThatDoesNotRun)
{
    makeController();
    ASSERT_TRUE(waitForStatus(ZuelStatus::disconnected));
    EXPECT_EQ(failureOf(controller->setFakeDns(true)), QString());
    const RoutingMode black = DefaultRouteMode::black;
    const RoutingMode white = DefaultRouteMode::white;
    EXPECT_EQ(failureOf(controller->changeRoutingMode(black, white)), QString());
    EXPECT_EQ(failureOf(controller->rttTestThroughCore(QStringLiteral("127.0.0.1"), 1)), QStringLiteral("not connected"));
    EXPECT_EQ(calls("ClientService.SwitchFakeDns"), 0);
    EXPECT_EQ(calls("ClientService.ChangeRoutingMode"), 0);
}
