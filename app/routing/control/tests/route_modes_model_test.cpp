// The custom modes of the Mode section over a real store file, the real proxy state
// and the development core, connected.

#include "app/core_control/config/store_config_reader.h"
#include "app/core_control/controller/tests/controller_fixture.h"
#include "app/routing/control/route_modes_model.h"
#include "app/routing/control/router_rule_edits.h"
#include "app/routing/rules/built_in_rules.h"

#include <gmock/gmock.h>

using namespace kaliro;
using namespace kaliro::core_control;
using namespace kaliro::core_control::testing;
using kaliro::routing::RouteModesModel;
using testenv::waitUntil;

namespace {

template <typename Message>
std::vector<std::string> serialized(const google::protobuf::RepeatedPtrField<Message>& list)
{
    std::vector<std::string> out;
    for (const Message& m : list)
        out.push_back(m.SerializeAsString());
    return out;
}
template <typename Message>
std::vector<std::string> serialized(const std::vector<Message>& list)
{
    std::vector<std::string> out;
    for (const Message& m : list)
        out.push_back(m.SerializeAsString());
    return out;
}

class RouteModesModelTest : public LiveChangesTest {
protected:
    RouteModesModelTest()
    {
        // The build reads the custom modes from the store file the model writes.
        reader->customModeSource = std::make_shared<StoreConfigReader>(*database);
    }
    ~RouteModesModelTest() override { model.reset(); }

    RouteModesModel& makeModel()
    {
        if (!proxyState)
            makeProxyState();
        model =
            std::make_unique<RouteModesModel>(store::managers(*database), [this](const ProxyStateEvent& event) { proxyState->add(event); });
        EXPECT_TRUE(waitUntil([&] { return !model->state().loading; }));
        return *model;
    }
    store::CustomRouteMode create(const QString& name, std::optional<DefaultRouteMode> copyOf = std::nullopt)
    {
        testenv::waitFor(model->createCustomMode(name, copyOf));
        for (const store::CustomRouteMode& row : model->state().customModes)
            if (row.name == name)
                return row;
        ADD_FAILURE() << "no mode " << name.toStdString();
        return {};
    }
    std::optional<store::CustomRouteMode> stored(const QString& name)
    {
        return testenv::get(
            store::managers(*database).customRouteModes().where([name](const auto& f) { return f.name == name; }).getOneOrNone());
    }
    // The row with one more rule on top, named `ruleName`.
    static store::CustomRouteMode withRule(store::CustomRouteMode row, const char* ruleName)
    {
        zuel::RuleConfig rule;
        rule.set_rulename(ruleName);
        rule.set_matchall(true);
        rule.set_outboundtag("direct");
        *row.routerConfig.edit().add_rules() = rule;
        return row;
    }
    // The routing mode in use becomes `row`, and its restart is over.
    void use(const store::CustomRouteMode& row)
    {
        proxyState->add(RoutingModeChangedEvent{row});
        ASSERT_TRUE(waitUntil([&] { return calls("Start") == 1 && restartOver(); }));
        devCore.reset();
    }
    bool restartOver() const { return controller->status() == ZuelStatus::connected && !controller->restarting(); }
    // The last rule of the configuration the core was last started with.
    std::string lastStartedRuleName()
    {
        zuel::ElvoConfig started;
        if (!started.ParseFromString(devCore.lastRequest("Start")) || started.router().rules_size() == 0)
            return {};
        return started.router().rules(started.router().rules_size() - 1).rulename();
    }

    std::unique_ptr<RouteModesModel> model;
};

TEST_F(RouteModesModelTest, CreatedModesStoreTheRulesOfTheModeCopied)
{
    makeModel();
    struct Case {
        const char* name;
        std::optional<DefaultRouteMode> copyOf;
    };
    for (const Case& c : std::vector<Case>{{"black copy", DefaultRouteMode::black},
                                           {"white copy", DefaultRouteMode::white},
                                           {"proxy all copy", DefaultRouteMode::proxyAll},
                                           {"empty", std::nullopt}}) {
        SCOPED_TRACE(c.name);
        const store::CustomRouteMode shown = create(QString::fromUtf8(c.name), c.copyOf);
        const std::optional<store::CustomRouteMode> row = stored(QString::fromUtf8(c.name));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->id, shown.id);
        if (c.copyOf) {
            EXPECT_EQ(serialized(row->routerConfig->rules()), serialized(routing::buildDefaultModeRouterRules(*c.copyOf)));
            EXPECT_EQ(serialized(row->dnsRules->rules()), serialized(routing::buildDefaultDnsRules(*c.copyOf)));
        } else {
            EXPECT_EQ(row->routerConfig->rules_size(), 0);
            EXPECT_EQ(row->dnsRules->rules_size(), 0);
        }
    }
    // In the store's order, new ones appended; none of them shown or put in use.
    QStringList names;
    for (const store::CustomRouteMode& row : model->state().customModes)
        names << row.name;
    EXPECT_EQ(names, QStringList({"black copy", "white copy", "proxy all copy", "empty"}));
    EXPECT_EQ(model->state().shown, routing::ShownRouteMode(DefaultRouteMode::black));
    EXPECT_EQ(prefs.routingMode(), RoutingMode(DefaultRouteMode::black));

    // A model made again reads them all, in the same order.
    model.reset();
    makeModel();
    ASSERT_EQ(model->state().customModes.size(), 4);
    EXPECT_EQ(model->state().customModes.back().name, QStringLiteral("empty"));
}

TEST_F(RouteModesModelTest, DuplicateNameChangesNothing)
{
    makeModel();
    create(QStringLiteral("mine"), DefaultRouteMode::white);
    testenv::waitFor(model->createCustomMode(QStringLiteral("mine"), std::nullopt));
    ASSERT_EQ(model->state().customModes.size(), 1);
    EXPECT_EQ(stored(QStringLiteral("mine"))->routerConfig->rules_size(), 12) << "the first one stays";
    EXPECT_TRUE(notifier.bars().empty());
    // Names are taken as typed: one with a blank more is another mode.
    create(QStringLiteral("mine "));
    EXPECT_EQ(model->state().customModes.size(), 2);
}

// A saved edit re-applies the mode in use (one restart) and leaves the core alone for
// any other mode.
TEST_F(RouteModesModelTest, EditOfTheModeInUseRestartsTheCoreOnce)
{
    connect();
    makeModel();
    const store::CustomRouteMode used = create(QStringLiteral("used"), DefaultRouteMode::black);
    const store::CustomRouteMode other = create(QStringLiteral("other"));
    use(used);

    testenv::waitFor(model->saveCustomMode(withRule(other, "other's")));
    settle();
    EXPECT_EQ(calls("Stop"), 0);
    EXPECT_EQ(calls("Start"), 0);
    EXPECT_EQ(stored(QStringLiteral("other"))->routerConfig->rules(0).rulename(), "other's");

    testenv::waitFor(model->saveCustomMode(withRule(used, "added")));
    ASSERT_TRUE(waitUntil([&] { return calls("Start") == 1 && restartOver(); }));
    settle();
    EXPECT_EQ(calls("Stop"), 1);
    EXPECT_EQ(calls("Start"), 1);
    EXPECT_EQ(calls("ClientService.ChangeRoutingMode"), 0);
    EXPECT_EQ(lastStartedRuleName(), "added");
    EXPECT_EQ(prefs.routingMode(), RoutingMode(QStringLiteral("used")));
}

TEST_F(RouteModesModelTest, QuickEditsOfTheModeInUseEndWithTheCoreRunningTheLast)
{
    connect();
    makeModel();
    const store::CustomRouteMode used = create(QStringLiteral("used"));
    use(used);
    QFuture<void> last;
    for (const char* name : {"first", "second", "third"})
        last = model->saveCustomMode(withRule(used, name));
    testenv::waitFor(last);
    ASSERT_TRUE(waitUntil([&] { return calls("Start") >= 1 && restartOver() && lastStartedRuleName() == "third"; }));
    settle();
    EXPECT_TRUE(restartOver());
    EXPECT_EQ(lastStartedRuleName(), "third");
    EXPECT_EQ(stored(QStringLiteral("used"))->routerConfig->rules(0).rulename(), "third");
}

TEST_F(RouteModesModelTest, DeletingTheModeInUseStoresBlackAndRestarts)
{
    connect();
    makeModel();
    const store::CustomRouteMode used = create(QStringLiteral("used"));
    const store::CustomRouteMode shownOnly = create(QStringLiteral("shown only"));
    use(used);

    // A mode only shown: the shown mode goes back to black, the mode in use stays.
    model->showMode(shownOnly.id);
    testenv::waitFor(model->deleteCustomMode(shownOnly));
    settle();
    EXPECT_EQ(model->state().shown, routing::ShownRouteMode(DefaultRouteMode::black));
    EXPECT_EQ(prefs.routingMode(), RoutingMode(QStringLiteral("used")));
    EXPECT_EQ(calls("Stop"), 0);

    testenv::waitFor(model->deleteCustomMode(used));
    ASSERT_TRUE(waitUntil([&] { return calls("Start") == 1 && restartOver(); }));
    EXPECT_EQ(prefs.routingMode(), RoutingMode(DefaultRouteMode::black));
    EXPECT_EQ(calls("Stop"), 1);
    EXPECT_TRUE(model->state().customModes.isEmpty());
    EXPECT_FALSE(stored(QStringLiteral("used")));
}

// A change is made on the listed row, where nothing else holds its rules, yet a row
// taken before it (the proxy state's, a state delivered earlier) keeps the rules it
// had; the store gets the change, and a mode no longer listed is refused.
TEST_F(RouteModesModelTest, ChangesLeaveEarlierRowsAsTheyWere)
{
    makeModel();
    const store::CustomRouteMode before = create(QStringLiteral("mine"), DefaultRouteMode::white);
    const routing::ModeChange addRule = [](store::CustomRouteMode& row) {
        zuel::RuleConfig rule;
        rule.set_rulename("added");
        routing::insertRuleAtTop(row.routerConfig.edit(), rule);
    };
    for (int change = 1; change <= 2; ++change) {
        testenv::waitFor(model->changeCustomMode(before.id, addRule));
        EXPECT_EQ(model->state().customMode(before.id)->routerConfig->rules_size(), 12 + change);
        EXPECT_EQ(stored(QStringLiteral("mine"))->routerConfig->rules_size(), 12 + change);
    }
    EXPECT_EQ(before.routerConfig->rules_size(), 12);

    EXPECT_THAT(testenv::failureOf(model->changeCustomMode(before.id + 100, addRule)).toStdString(),
                ::testing::HasSubstr("The routing mode is gone"));
}

// A write the store refuses (a trigger aborts it) leaves the stored row, puts the
// list back as stored, says so, and re-applies nothing.
TEST_F(RouteModesModelTest, RefusedWriteKeepsTheStoredRow)
{
    connect();
    makeModel();
    const store::CustomRouteMode used = create(QStringLiteral("used"), DefaultRouteMode::white);
    use(used);
    testenv::waitFor(database->run([](store::Connection& c) {
        c.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON custom_route_modes BEGIN "
                                 "SELECT RAISE(ABORT, 'refused by the test'); END"));
    }));

    EXPECT_THAT(testenv::failureOf(model->saveCustomMode(withRule(used, "lost"))).toStdString(),
                ::testing::HasSubstr("refused by the test"));
    ASSERT_TRUE(waitUntil([&] { return model->state().customModes.front().routerConfig->rules_size() == 12; }));
    settle();
    EXPECT_EQ(stored(QStringLiteral("used"))->routerConfig->SerializeAsString(), used.routerConfig->SerializeAsString());
    EXPECT_EQ(calls("Stop"), 0);
    ASSERT_EQ(notifier.bars().size(), 1u);
    EXPECT_THAT(notifier.bars().front().text.toStdString(), ::testing::StartsWith("Failed to save routing mode: "));
    EXPECT_THAT(notifier.bars().front().text.toStdString(), ::testing::HasSubstr("refused by the test"));
    EXPECT_TRUE(logged(QStringLiteral("saveCustomMode error")));

    // A refused delete keeps the mode too.
    testenv::waitFor(database->run([](store::Connection& c) {
        c.execute(QStringLiteral("CREATE TRIGGER refuse_delete BEFORE DELETE ON custom_route_modes BEGIN "
                                 "SELECT RAISE(ABORT, 'refused by the test'); END"));
    }));
    testenv::waitFor(model->deleteCustomMode(used));
    settle();
    EXPECT_EQ(model->state().customModes.size(), 1);
    EXPECT_TRUE(stored(QStringLiteral("used")));
    EXPECT_EQ(prefs.routingMode(), RoutingMode(QStringLiteral("used")));
    EXPECT_TRUE(logged(QStringLiteral("deleteCustomMode error")));
}

TEST_F(RouteModesModelTest, FailedReadIsShownInPlaceOfTheList)
{
    makeProxyState();
    testenv::waitFor(database->run([](store::Connection& c) { c.execute(QStringLiteral("DROP TABLE custom_route_modes")); }));
    makeModel();
    ASSERT_TRUE(model->state().loadError);
    EXPECT_THAT(model->state().loadError->toStdString(), ::testing::HasSubstr("custom_route_modes"));
}

}  // namespace
