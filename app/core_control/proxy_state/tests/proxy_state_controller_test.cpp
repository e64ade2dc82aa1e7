/*
 * Drives a proxy state controller with events and checks what they leave in its state, the
 * preferences, the core calls, the log and the user's message bars. FakeCore and FakeStateStore
 * stand in for the core and the store: the first records its calls, and both fail on demand. The
 * fixture owns them, redirects the process-wide log, error reports and language to suit the test,
 * and puts the sinks and the log filter back afterwards. Most tests call make() first, which
 * builds the controller and lets its loading finish, and then add(), which sends one event and
 * drains what follows from it.
 */
#include "app/core_control/config/config_exception.h"
#include "app/core_control/proxy_state/proxy_state_controller.h"
#include "app/base/app_logger.h"
#include "app/base/localization.h"
#include "app/base/recording_notifier.h"
#include "app/base/report_error.h"
#include "app/store/row_values.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <google/protobuf/text_format.h>

#include <QTemporaryDir>
#include <QTimer>

using namespace kaliro;
using namespace kaliro::core_control;
using testenv::drainEvents;
using testenv::waitUntil;

namespace {

// Gives a future that has already finished with `error`, so a handler meets its failure without a
// real core. finish() must come before the promise leaves scope: destroying an unfinished QPromise
// cancels its future.
QFuture<void> failing(std::exception_ptr error)
{
    QPromise<void> promise;
    promise.start();
    promise.setException(error);
    promise.finish();
    return promise.future();
}


// Records every call; each call answers with what `next` holds for it (success by default).
class FakeCore : public ProxyCoreControl {
public:
    QFuture<void> start() override { return answer("start"); }
    QFuture<void> stop() override { return answer("stop"); }
    StreamSubscription subscribeStatus(QObject* context, std::function<void(ZuelStatus)> onStatus) override
    {
        return status.subscribe(context, [onStatus](const ZuelStatus& s) { onStatus(s); });
    }
    QFuture<void> applyInboundMode() override { return answer("applyInboundMode"); }
    // The argument is part of the recorded text, so a test can make one direction fail alone: the
    // key `setFakeDns(false)` leaves switching on successful.
    QFuture<void> setFakeDns(bool enable) override { return answer(enable ? "setFakeDns(true)" : "setFakeDns(false)"); }
    QFuture<void> changeRoutingMode(const std::optional<RoutingMode>& oldMode, const RoutingMode& newMode) override
    {
        routingChanges.push_back({oldMode, newMode});
        return answer("changeRoutingMode");
    }
    QFuture<void> changeSelector(const zuel::SelectorConfig& selector) override
    {
        selectors.push_back(selector);
        return answer("changeSelector");
    }
    QFuture<void> updateSelectorBalancer(const QString& tag, zuel::BalanceStrategy strategy) override
    {
        // The strategy is recorded as its number, so MEMORY for the proxy selector reads
        // `updateSelectorBalancer(代理, 1)`. A key in `next` has to match that whole text.
        return answer(QStringLiteral("updateSelectorBalancer(%1, %2)").arg(tag).arg(static_cast<int>(strategy)).toStdString());
    }
    QFuture<void> updateSelectorFilter(const zuel::SelectorConfig& selector) override
    {
        // Goes into the same list as changeSelector, in order of arrival; `calls` tells which of
        // the two sent an entry.
        selectors.push_back(selector);
        return answer("updateSelectorFilter");
    }

    // Looks the call up by its exact text. An entry is not used up: the same call keeps failing
    // until the test replaces `next`.
    QFuture<void> answer(const std::string& call)
    {
        calls.push_back(QString::fromStdString(call));
        const auto it = next.find(call);
        if (it == next.end())
            return QtFuture::makeReadyFuture();
        return failing(it->second);
    }

    ReplayStream<ZuelStatus> status{ZuelStatus::unknown};
    QStringList calls;
    std::map<std::string, std::exception_ptr> next;
    std::vector<std::pair<std::optional<RoutingMode>, RoutingMode>> routingChanges;
    std::vector<zuel::SelectorConfig> selectors;
};

class FakeStateStore : public ProxyStateStore {
public:
    QFuture<std::optional<store::CustomRouteMode>> customRouteMode(const QString& name) override
    {
        if (modeError)
            return QtFuture::makeExceptionalFuture<std::optional<store::CustomRouteMode>>(modeError);
        const auto it = modes.find(name);
        // Answers later, as the store's worker does.
        auto promise = std::make_shared<QPromise<std::optional<store::CustomRouteMode>>>();
        promise->start();
        const std::optional<store::CustomRouteMode> row = it == modes.end() ? std::nullopt : std::optional(it->second);
        // The lambda shares the promise, which keeps it alive after this method returns. The row
        // was copied above, so changing `modes` before the timer fires does not alter the answer.
        // The test has to run the event loop to receive it.
        QTimer::singleShot(0, [promise, row] {
            promise->addResult(row);
            promise->finish();
        });
        return promise->future();
    }
    QFuture<std::optional<zuel::SelectorConfig>> proxySelectorConfig() override
    {
        if (selectorError)
            return QtFuture::makeExceptionalFuture<std::optional<zuel::SelectorConfig>>(selectorError);
        return QtFuture::makeReadyFuture(selector);
    }
    std::map<QString, store::CustomRouteMode> modes;
    std::optional<zuel::SelectorConfig> selector;
    std::exception_ptr modeError;
    std::exception_ptr selectorError;
};

// Builds a stored mode from router rules in protobuf text format. Text that does not parse fails
// the running test but still returns a mode, because EXPECT_TRUE does not stop it.
store::CustomRouteMode customMode(qint64 id, const QString& name, const std::string& rules)
{
    store::CustomRouteMode mode;
    mode.id = id;
    mode.name = name;
    EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(rules, &mode.routerConfig.edit()));
    return mode;
}

// Holds what one controller needs, starting from empty preferences in a temporary directory. The
// sinks write into `reports` and `logs` of this object, so they must be replaced before it is
// gone.
class ProxyStateControllerTest : public ::testing::Test {
protected:
    ProxyStateControllerTest()
        : prefs(std::make_shared<PreferencesFile>(m_dir.filePath(QStringLiteral("preferences.json")), QJsonObject{}))
    {
        m_previousSink = setErrorReportSink([this](const QString& tag, const QString&) { reports << tag; });
        m_previousLogSink = appLogger().setSink([this](const LogEntry& entry) { logs << entry.message; });
        m_previousFilter = appLogger().filter();
        appLogger().setFilter(LogLevel::all);
        setCurrentLocalizations(AppLocalizations{Language::english});
    }
    ~ProxyStateControllerTest() override
    {
        // Goes first, while the sinks, the core and the store it was built with are still in
        // place.
        controller.reset();
        setCurrentLocalizations(std::nullopt);
        appLogger().setFilter(m_previousFilter);
        appLogger().setSink(m_previousLogSink);
        setErrorReportSink(m_previousSink);
    }

    // Draining runs the zero timer of the custom mode lookup, so the state seen after this call is
    // the loaded one. A test of the state before loading has to build the controller itself.
    ProxyStateController& make()
    {
        controller = std::make_unique<ProxyStateController>(prefs, core, stateStore);
        drainEvents();
        return *controller;
    }
    // Needs a controller, so make() comes first. The core answers through futures, which is why
    // the events are drained before a test looks at the result.
    void add(const ProxyStateEvent& event)
    {
        controller->add(event);
        drainEvents();
    }

    // Declared before `prefs`, whose initializer takes a file path from it.
    QTemporaryDir m_dir;
    PreferenceStore prefs;
    FakeCore core;
    FakeStateStore stateStore;
    RecordingNotifier notifier;
    QStringList reports;
    QStringList logs;
    std::unique_ptr<ProxyStateController> controller;

private:
    ErrorReportSink m_previousSink;
    AppLogger::Sink m_previousLogSink;
    LogLevel m_previousFilter = LogLevel::off;
};

}  // namespace

TEST(ProxyStateEnums, TextFormsAndStoredPositions)
{
    EXPECT_EQ(inboundModeText(InboundMode::systemProxy), QStringLiteral("InboundMode.systemProxy"));
    EXPECT_EQ(proxySelectorModeText(ProxySelectorMode::automatic), QStringLiteral("ProxySelectorMode.auto"));
    EXPECT_EQ(manualNodeSelectionModeText(ProxySelectorManualNodeSelectionMode::multiple),
              QStringLiteral("ProxySelectorManualNodeSelectionMode.multiple"));
    QTemporaryDir dir;
    auto file = std::make_shared<PreferencesFile>(dir.filePath(QStringLiteral("p.json")), QJsonObject{});
    PreferenceStore prefs(file);
    prefs.setInboundMode(InboundMode::wfp);
    prefs.setProxySelectorMode(ProxySelectorMode::automatic);
    prefs.setProxySelectorManualMode(ProxySelectorManualNodeSelectionMode::multiple);
    // Preferences keep an enum as its position: wfp is 2, automatic 0 and multiple 1. Reordering
    // the enumerators would give files already saved another meaning.
    EXPECT_EQ(file->value(QStringLiteral("inboundMode")).toInt(), 2);
    EXPECT_EQ(file->value(QStringLiteral("proxySelectorMode")).toInt(), 0);
    EXPECT_EQ(file->value(QStringLiteral("proxySelectorManualMode")).toInt(), 1);
}

TEST(ProxyStateEnums, UsesProxySelectorWhenARuleNamesIt)
{
    // The first rule goes to an outbound and only the second names the proxy selector, so the
    // search has to go past the first rule. A rule that matches everything but names another
    // selector does not count.
    EXPECT_TRUE(usesProxySelector(customMode(1, "a", R"(rules { domainTags: "x" outboundTag: "direct" } rules { matchAll: true selectorTag: "代理" })")));
    EXPECT_FALSE(usesProxySelector(customMode(1, "a", R"(rules { matchAll: true selectorTag: "Other" })")));
    EXPECT_FALSE(usesProxySelector(customMode(1, "a", "")));
}

TEST_F(ProxyStateControllerTest, InitialStateFromPreferencesThenLoaded)
{
    struct Case {
        const char* name;
        std::optional<QString> customName;
        bool rowExists;
        std::optional<bool> usesAfterLoad;
    };
    // `usesAfterLoad` without a value means still unknown: the row of `gone` is missing, so there
    // are no rules to look at. For a built-in mode the answer is there before anything is loaded.
    const Case cases[] = {
        {"built-in mode", std::nullopt, false, true},
        {"custom mode using the proxy selector", QStringLiteral("mine"), true, true},
        {"custom mode whose row is gone", QStringLiteral("gone"), false, std::nullopt},
    };
    stateStore.modes[QStringLiteral("mine")] = customMode(5, "mine", R"(rules { matchAll: true selectorTag: "代理" })");
    zuel::SelectorConfig auto_;
    auto_.set_tag("代理");
    auto_.set_strategy(zuel::LEAST_PING);
    stateStore.selector = auto_;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.customName)
            prefs.setRoutingMode(*c.customName);
        else
            prefs.setRoutingMode(DefaultRouteMode::white);
        // Not make(), which would drain the events and so hide the state before the lookup has
        // answered.
        controller = std::make_unique<ProxyStateController>(prefs, core, stateStore);
        // Before loading: a custom mode is not known yet.
        EXPECT_EQ(controller->state().routingMode.has_value(), !c.customName);
        EXPECT_EQ(controller->state().usesProxySelector.has_value(), !c.customName);
        drainEvents();
        const ProxyState& state = controller->state();
        EXPECT_EQ(state.usesProxySelector, c.usesAfterLoad);
        EXPECT_EQ(state.routingMode.has_value(), !c.customName || c.rowExists);
        if (c.rowExists) {
            EXPECT_EQ(std::get<store::CustomRouteMode>(*state.routingMode).id, 5);
        }
        ASSERT_TRUE(state.autoSelectorConfig);
        EXPECT_EQ(state.autoSelectorConfig->strategy(), zuel::LEAST_PING);
        EXPECT_EQ(state.status, ZuelStatus::unknown);
    }
    core.status.publish(ZuelStatus::connected);
    ASSERT_TRUE(waitUntil([&] { return controller->state().status == ZuelStatus::connected; }));
}

TEST_F(ProxyStateControllerTest, LoadFailuresAreLoggedAndReported)
{
    prefs.setRoutingMode(QStringLiteral("mine"));
    stateStore.modeError = std::make_exception_ptr(std::runtime_error("disk I/O error"));
    stateStore.selectorError = std::make_exception_ptr(std::runtime_error("disk I/O error"));
    make();
    // The selector is still loaded after the mode has failed, and each failure is reported once,
    // mode before selector. The user sees no bar, and the routing mode stays unset.
    EXPECT_EQ(reports, (QStringList{QStringLiteral("cannot get custom route mode"), QStringLiteral("cannot get proxy selector config")}));
    EXPECT_TRUE(logs.contains(QStringLiteral("cannot get custom route mode")));
    EXPECT_FALSE(controller->state().routingMode);
    EXPECT_TRUE(notifier.bars().empty());
}

// Each handler's failure as the user sees it (English and Chinese) and as it is logged.
TEST_F(ProxyStateControllerTest, FailureTable)
{
    struct Case {
        const char* name;
        std::string call;
        std::exception_ptr error;
        ProxyStateEvent event;
        QString english;
        QString chinese;
        QString logText;  // empty: nothing logged
    };
    const auto plain = [](const char* text) { return std::make_exception_ptr(std::runtime_error(text)); };
    // Both connect failures show the same prefix followed by the error's text. A failed stop shows
    // only the error's own text, the same in both languages; the last three replace it with a
    // fixed sentence.
    const Case cases[] = {
        {"connect, configuration", "start", std::make_exception_ptr(ConfigException(QStringLiteral("App set X not found"))),
         ConnectEvent{}, QStringLiteral("Failed to start: App set X not found"), QStringLiteral("启动失败: App set X not found"), {}},
        {"connect, other", "start", plain("cannot start when not disconnected"), ConnectEvent{},
         QStringLiteral("Failed to start: cannot start when not disconnected"),
         QStringLiteral("启动失败: cannot start when not disconnected"), QStringLiteral("start error")},
        {"disconnect", "stop", plain("cannot stop"), DisconnectEvent{}, QStringLiteral("cannot stop"), QStringLiteral("cannot stop"), {}},
        {"routing mode", "changeRoutingMode", plain("x"), RoutingModeChangedEvent{DefaultRouteMode::white},
         QStringLiteral("Failed to change routing mode"), QStringLiteral("设置路由模式失败"), QStringLiteral("routingModeChange error")},
        {"inbound mode", "applyInboundMode", plain("x"), InboundModeChangedEvent{InboundMode::systemProxy},
         QStringLiteral("Failed to change inbound"), QStringLiteral("入站模式切换失败"), QStringLiteral("changeInboundMode error")},
        {"fake DNS", "setFakeDns(false)", plain("x"), FakeDnsToggledEvent{false}, QStringLiteral("Failed to change fake dns"),
         QStringLiteral("设置Fake DNS失败"), QStringLiteral("setFakeDns error")},
    };
    make();
    for (const Language language : {Language::english, Language::chinese}) {
        setCurrentLocalizations(AppLocalizations{language});
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            core.next = {{c.call, c.error}};
            logs.clear();
            // Bars pile up over twelve rounds, six cases in two languages, so each round is
            // counted from here.
            const std::size_t before = notifier.bars().size();
            add(c.event);
            ASSERT_EQ(notifier.bars().size(), before + 1);
            EXPECT_EQ(notifier.bars().back().text, language == Language::english ? c.english : c.chinese);
            EXPECT_EQ(notifier.bars().back().duration, std::chrono::milliseconds(4000));
            EXPECT_EQ(logs.contains(c.logText), !c.logText.isEmpty());
        }
    }
    // Before the first frame no language is known: nothing is shown.
    setCurrentLocalizations(std::nullopt);
    const std::size_t before = notifier.bars().size();
    core.next = {{"start", plain("x")}};
    add(ConnectEvent{});
    EXPECT_EQ(notifier.bars().size(), before);
}

TEST_F(ProxyStateControllerTest, EventsWriteStateAndPreferencesAndReachTheCore)
{
    make();
    add(ConnectEvent{});
    EXPECT_TRUE(prefs.connect());
    add(DisconnectEvent{});
    EXPECT_FALSE(prefs.connect());

    add(InboundModeChangedEvent{InboundMode::systemProxy});
    EXPECT_EQ(controller->state().inboundMode, InboundMode::systemProxy);
    EXPECT_EQ(prefs.inboundMode(), InboundMode::systemProxy);

    add(FakeDnsToggledEvent{false});
    EXPECT_FALSE(controller->state().fakeDns);
    EXPECT_FALSE(prefs.fakeDns());

    // No strategy stored yet: MEMORY goes to the core; back to single sends nothing.
    core.calls.clear();
    // Three events, two core calls: multiple sends the fallback MEMORY as 1, single sends nothing,
    // and RANDOM goes out as 0 although the mode is single again by then.
    add(ManualNodeSelectionModeChangedEvent{ProxySelectorManualNodeSelectionMode::multiple});
    add(ManualNodeSelectionModeChangedEvent{ProxySelectorManualNodeSelectionMode::single});
    add(BalanceStrategyChangedEvent{BalanceStrategy::RANDOM});
    EXPECT_EQ(core.calls, (QStringList{QStringLiteral("updateSelectorBalancer(代理, 1)"), QStringLiteral("updateSelectorBalancer(代理, 0)")}));
    EXPECT_EQ(controller->state().manualSettings.balanceStrategy, BalanceStrategy::RANDOM);
    EXPECT_EQ(prefs.proxySelectorManualMultipleBalanceStrategy(), BalanceStrategy::RANDOM);

    // The chain's new landing nodes are stored and sent as the manual selector.
    core.selectors.clear();
    add(LandHandlersChangedEvent{{3, 9}});
    EXPECT_EQ(prefs.proxySelectorManualLandHandlers(), (QList<qint64>{3, 9}));
    EXPECT_EQ(controller->state().manualSettings.landHandlerIds, (QList<qint64>{3, 9}));
    ASSERT_EQ(core.selectors.size(), 1u);
    EXPECT_EQ(core.selectors[0].tag(), "代理");

    // The automatic selector: only the first set flag counts.
    zuel::SelectorConfig edited;
    edited.set_tag("代理");
    edited.set_balancestrategy(zuel::MEMORY);
    core.calls.clear();
    // The flags stand for whole selector, balancer and filter, in that order. So false, true, true
    // updates only the balancer; false, false, true only the filter; and true, true, false sends
    // the whole selector.
    add(AutoSelectorChangedEvent{edited, false, true, true});
    add(AutoSelectorChangedEvent{edited, false, false, true});
    add(AutoSelectorChangedEvent{edited, true, true, false});
    EXPECT_EQ(core.calls, (QStringList{QStringLiteral("updateSelectorBalancer(代理, 1)"), QStringLiteral("updateSelectorFilter"),
                                       QStringLiteral("changeSelector")}));
    EXPECT_EQ(controller->state().autoSelectorConfig->balancestrategy(), zuel::MEMORY);

    // Switching the selector mode sends the matching selector.
    core.selectors.clear();
    // Each switch pushes one selector, so two arrive; the clear above drops those the earlier
    // events left in the list.
    add(ProxySelectorModeChangedEvent{ProxySelectorMode::automatic});
    add(ProxySelectorModeChangedEvent{ProxySelectorMode::manual});
    EXPECT_EQ(prefs.proxySelectorMode(), ProxySelectorMode::manual);
    ASSERT_EQ(core.selectors.size(), 2u);
    EXPECT_EQ(core.selectors[0].balancestrategy(), zuel::MEMORY);  // the automatic one as edited

    // A failing selector push shows nothing and keeps the choice.
    core.next = {{"changeSelector", std::make_exception_ptr(std::runtime_error("core stopped"))}};
    add(LandHandlersChangedEvent{{4}});
    // The bars are not cleared in this test, so this also shows that none of the earlier events
    // raised one.
    EXPECT_TRUE(notifier.bars().empty());
    EXPECT_EQ(prefs.proxySelectorManualLandHandlers(), (QList<qint64>{4}));
}

TEST_F(ProxyStateControllerTest, RoutingModeChangesAndCustomModeEdits)
{
    const store::CustomRouteMode mine = customMode(5, "mine", R"(rules { matchAll: true selectorTag: "Other" })");
    const store::CustomRouteMode other = customMode(6, "other", "");
    make();
    add(RoutingModeChangedEvent{mine});
    // The selected mode is stored either as a custom name or as a built-in value. Setting one
    // empties the other, and the checks after the deletion show the reverse.
    EXPECT_EQ(prefs.customRoutingMode(), QStringLiteral("mine"));
    EXPECT_FALSE(prefs.stdRoutingMode());
    EXPECT_EQ(controller->state().usesProxySelector, false);
    ASSERT_EQ(core.routingChanges.size(), 1u);
    EXPECT_EQ(core.routingChanges[0].first, RoutingMode(DefaultRouteMode::black));
    // The core is given the custom mode by name, while the controller's state holds the whole row.
    EXPECT_EQ(core.routingChanges[0].second, RoutingMode(QStringLiteral("mine")));

    // An edit of another mode changes nothing; an edit of the selected one is applied.
    add(CustomRoutingModeUpdatedEvent{other});
    EXPECT_EQ(core.routingChanges.size(), 1u);
    // Same id and name as the selected mode, with rules that now name the proxy selector: the
    // event makes the core change again and turns usesProxySelector from false to true.
    store::CustomRouteMode edited = customMode(5, "mine", R"(rules { matchAll: true selectorTag: "代理" })");
    add(CustomRoutingModeUpdatedEvent{edited});
    ASSERT_EQ(core.routingChanges.size(), 2u);
    EXPECT_EQ(controller->state().usesProxySelector, true);

    // Deleting the selected mode falls back to black.
    add(CustomRoutingModeDeletedEvent{other});
    EXPECT_EQ(core.routingChanges.size(), 2u);
    add(CustomRoutingModeDeletedEvent{edited});
    ASSERT_EQ(core.routingChanges.size(), 3u);
    EXPECT_EQ(core.routingChanges[2].second, RoutingMode(DefaultRouteMode::black));
    EXPECT_EQ(prefs.stdRoutingMode(), DefaultRouteMode::black);
    EXPECT_FALSE(prefs.customRoutingMode());
    EXPECT_EQ(controller->state().routingMode, std::optional<ProxyRoutingMode>(DefaultRouteMode::black));
}

TEST_F(ProxyStateControllerTest, StatesArePublishedAsNewValues)
{
    make();
    std::vector<ProxyState> seen;
    QObject context;
    // A new subscriber first receives the current state, so two toggles give three entries: true,
    // false, true. Draining before the first toggle delivers that initial state. Each entry is a
    // copy, so a later change cannot alter an earlier one.
    auto subscription = controller->stateStream().subscribe(&context, [&](const ProxyState& s) { seen.push_back(s); });
    drainEvents();
    add(FakeDnsToggledEvent{false});
    add(FakeDnsToggledEvent{true});
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[0].fakeDns);
    EXPECT_FALSE(seen[1].fakeDns);
    EXPECT_TRUE(seen[2].fakeDns);
}
