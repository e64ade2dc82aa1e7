// The selectors against a real store file and the development core, connected under
// a routing mode whose rules use the selectors, with the core's requests recorded.
#include "app/core_control/controller/tests/controller_fixture.h"
#include "app/nodes/selectors/selector_editing.h"
#include "app/nodes/selectors/selector_list.h"
#include "app/nodes/selectors/selector_pushes.h"
#include "app/nodes/selectors/selector_rules.h"
#include "app/nodes/selectors/tests/selector_views_fixture.h"
#include "app/store/dao/database_managers.h"
#include "app/store/dao/outbound_handler_dao.h"

#include <gmock/gmock.h>

namespace kaliro::nodes::selectors {
namespace {

using namespace core_control::testing;
using core_control::CustomRouteModeRow;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testenv::get;
using testenv::waitUntil;

// Reads the config blob and the three kinds of relation rows by separate queries, past the editing
// and list classes, so a test can tell which of them a change has touched.
class SelectorsLiveTest : public LiveChangesTest {
protected:
    // A custom routing mode whose rules send traffic to these selectors; then connected.
    void connectUsing(const QStringList& tags)
    {
        zuel::RouterConfig router;
        for (const QString& tag : tags) {
            auto* rule = router.add_rules();
            rule->set_rulename(("to " + tag).toStdString());
            rule->set_matchall(true);
            rule->set_selectortag(tag.toStdString());
        }
        store::CustomRouteModesCompanion mode;
        mode.name = QStringLiteral("selectors");
        mode.routerConfig = router;
        // The mode goes both into the database and into the fixture's reader under the same name,
        // and the preference then selects it by that name; all of this has to be done before
        // connecting. A failed ASSERT here leaves only this helper, not the test that called it.
        ASSERT_GT(get(database->insert(mode)), 0);
        reader->customModes[QStringLiteral("selectors")] = CustomRouteModeRow{QStringLiteral("selectors"), router, {}};
        prefs.setRoutingMode(RoutingMode(QStringLiteral("selectors")));
        connect();
    }
    SelectorStore store() { return SelectorStore(*database); }
    store::DatabaseManagers m() { return store::managers(*database); }
    // The stored blob of a selector, none when there is no row.
    std::optional<zuel::SelectorConfig> blob(const QString& tag)
    {
        const auto row = get(m().handlerSelectors().where([&](const auto& f) { return f.name == tag; }).getOneOrNone());
        return row ? std::optional(row->config) : std::nullopt;
    }
    // The rows are read without asking for an order; the tests keep at most one row of a kind for
    // a selector, so their comparisons do not depend on it.
    std::vector<qint64> relationNodes(const QString& tag)
    {
        std::vector<qint64> ids;
        for (const auto& r : get(m().selectorHandlerRelations().where([&](const auto& f) { return f.selectorName == tag; }).getAll()))
            ids.push_back(r.handlerId);
        return ids;
    }
    QStringList relationGroups(const QString& tag)
    {
        QStringList names;
        for (const auto& r : get(m().selectorHandlerGroupRelations().where([&](const auto& f) { return f.selectorName == tag; }).getAll()))
            names << r.groupName;
        return names;
    }
    std::vector<qint64> relationSubscriptions(const QString& tag)
    {
        std::vector<qint64> ids;
        for (const auto& r :
             get(m().selectorSubscriptionRelations().where([&](const auto& f) { return f.selectorName == tag; }).getAll()))
            ids.push_back(r.subscriptionId);
        return ids;
    }
    qint64 storeSubscription()
    {
        store::SubscriptionsCompanion c;
        c.name = QStringLiteral("sub");
        c.link = QStringLiteral("https://127.0.0.1/sub");
        c.lastUpdate = 1000;
        c.lastSuccessUpdate = 1000;
        return get(store::OutboundHandlerDao(*database).insertSubscription(c)).id;
    }
    qint64 storeNode(const char* tag) { return get(store::OutboundHandlerDao(*database).insertNode(testing::node(QString::fromLatin1(tag)))).id; }
    zuel::SelectorConfig storedSelector(const char* tag)
    {
        const zuel::SelectorConfig selector = newSelectorConfig(QString::fromUtf8(tag));
        EXPECT_TRUE(get(store().insert(selector)));
        return selector;
    }
};

// Each editor operation: its store write (the config blob, or one relation row and
// the blob left alone) and the request the running core receives with the stored selector.
TEST_F(SelectorsLiveTest, EachEditorOperationIsStoredAndReachesTheCore)
{
    const qint64 first = storeNode("first");
    const qint64 second = storeNode("second");
    const qint64 subscription = storeSubscription();
    connectUsing({QStringLiteral("Mine")});
    // The callbacks turn each finished change into a request to the core, so one call on the
    // editing object exercises both the store write and the push.
    SelectorEditing editing(store(), storedSelector("Mine"), pushingCallbacks(corePushes(*controller)));
    const QString mine = QStringLiteral("Mine");
    using Filter = zuel::SelectorConfig::Filter;
    const auto filterRequest = [this] { return lastRequest<zuel::clientgrpc::UpdateSelectorFilterRequest>("UpdateSelectorFilter"); };
    // The request holds a list, and exactly one selector is expected in it. With any other number
    // an empty config is returned, so the checks that follow fail on their values instead of
    // reading past the list.
    const auto selectorSent = [this] {
        const auto request = lastRequest<zuel::clientgrpc::ChangeSelectorRequest>("ChangeSelector");
        EXPECT_EQ(request.selectorstoadd_size(), 1);
        return request.selectorstoadd_size() == 1 ? request.selectorstoadd(0) : zuel::SelectorConfig();
    };

    // One operation, the service method it has to cause, and the check made once that request has
    // arrived.
    struct Case {
        const char* operation;
        std::function<void()> run;
        const char* method;
        std::function<void()> check;  // the store and the request
    };
    // The order matters, as each case builds on the ones before: the balance case expects the
    // strategy set first, "node off" removes what "node on" stored, and the subscription stays on
    // for the comparison at the end.
    const std::vector<Case> cases = {
        {"select strategy", [&] { editing.setSelectStrategy(zuel::ALL_OK); }, "ChangeSelector",
         [&] {
             EXPECT_EQ(blob(mine)->strategy(), zuel::ALL_OK);
             EXPECT_EQ(selectorSent().strategy(), zuel::ALL_OK);
             EXPECT_EQ(selectorSent().tag(), "Mine");
         }},
        {"balance strategy", [&] { editing.setBalanceStrategy(zuel::MEMORY); }, "UpdateSelectorBalancer",
         [&] {
             EXPECT_EQ(blob(mine)->balancestrategy(), zuel::MEMORY);
             EXPECT_EQ(blob(mine)->strategy(), zuel::ALL_OK) << "the earlier change stays stored";
             const auto request = lastRequest<zuel::clientgrpc::UpdateSelectorBalancerRequest>("UpdateSelectorBalancer");
             EXPECT_EQ(request.tag(), "Mine");
             EXPECT_EQ(request.balancestrategy(), zuel::MEMORY);
         }},
        {"land handlers, one node twice", [&] { editing.saveLandHandlers({first, second, first}); }, "ChangeSelector",
         [&] {
             // The chain is a sequence, not a set: the repeated node and its place must survive
             // both in the store and in the request.
             EXPECT_THAT(blob(mine)->landhandlers(), ElementsAre(first, second, first));
             EXPECT_THAT(selectorSent().landhandlers(), ElementsAre(first, second, first));
         }},
        {"partial nodes, none chosen", [&] { editing.setAllNodes(false); }, "UpdateSelectorFilter",
         [&] {
             // Turning "all" off without choosing anything is a valid state: no relation rows
             // exist, and the core is still told.
             EXPECT_FALSE(blob(mine)->filter().all());
             EXPECT_THAT(relationNodes(mine), IsEmpty());
             EXPECT_EQ(filterRequest().tag(), "Mine");
             EXPECT_FALSE(filterRequest().filter().all());
         }},
        {"node on", [&] { editing.setNodeRelation(second, true); }, "UpdateSelectorFilter",
         [&] {
             EXPECT_THAT(relationNodes(mine), ElementsAre(second));
             EXPECT_THAT(blob(mine)->filter().handlerids(), IsEmpty()) << "a relation leaves the blob as it was";
             // The blob holds no node, yet the request does: the filter sent to the core is put
             // together with the relation rows.
             EXPECT_THAT(filterRequest().filter().handlerids(), ElementsAre(second));
         }},
        {"group on", [&] { editing.setGroupRelation(QStringLiteral("default"), true); }, "UpdateSelectorFilter",
         [&] {
             EXPECT_EQ(relationGroups(mine), QStringList{QStringLiteral("default")});
             EXPECT_THAT(filterRequest().filter().grouptags(), ElementsAre("default"));
             // The node from the earlier case is still there, so each request carries the whole
             // filter and not just the latest change.
             EXPECT_THAT(filterRequest().filter().handlerids(), ElementsAre(second));
         }},
        {"subscription on", [&] { editing.setSubscriptionRelation(subscription, true); }, "UpdateSelectorFilter",
         [&] {
             EXPECT_THAT(relationSubscriptions(mine), ElementsAre(subscription));
             EXPECT_THAT(filterRequest().filter().subids(), ElementsAre(subscription));
         }},
        {"node off", [&] { editing.setNodeRelation(second, false); }, "UpdateSelectorFilter",
         [&] {
             EXPECT_THAT(relationNodes(mine), IsEmpty());
             // Only the node is gone; the group chosen before it was removed has to stay in the
             // filter.
             const Filter filter = filterRequest().filter();
             EXPECT_THAT(filter.handlerids(), IsEmpty());
             EXPECT_THAT(filter.grouptags(), ElementsAre("default"));
         }},
        {"group off", [&] { editing.setGroupRelation(QStringLiteral("default"), false); }, "UpdateSelectorFilter",
         [&] {
             EXPECT_THAT(relationGroups(mine), IsEmpty());
             EXPECT_THAT(filterRequest().filter().grouptags(), IsEmpty());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        const std::string method = std::string("ClientService.") + c.method;
        // Several cases cause the same method, so the count is taken before the operation and must
        // rise by exactly one. Without that, the check could read the request of an earlier case:
        // if one filter update was counted before "node on", the wait is for the second.
        const int before = calls(method);
        c.run();
        ASSERT_TRUE(waitUntil([&] { return calls(method) == before + 1; }));
        c.check();
    }
    // Read back as the page and the configuration read it, the relations make the filter.
    const QList<zuel::SelectorConfig> read = get(store().readAll());
    ASSERT_EQ(read.size(), 1);
    // Comparing the serialized form covers all fields at once, so the config kept in memory and
    // the one rebuilt from blob and relations must agree completely.
    EXPECT_EQ(read[0].SerializeAsString(), editing.config().SerializeAsString());
    EXPECT_THAT(read[0].filter().subids(), ElementsAre(subscription));
    // Gives late effects time to arrive before the status is read, to show that the row of changes
    // did not cost the connection.
    settle();
    EXPECT_EQ(controller->status(), core_control::ZuelStatus::connected);
}

// A strategy and then a balance, asked for at once: both are stored, and the shown
// config changes only as each write ends.
TEST_F(SelectorsLiveTest, TwoQuickChangesAreBothStored)
{
    std::vector<zuel::SelectorConfig> reported;
    SelectorCallbacks callbacks;
    // Both callbacks only record a copy, so the test sees the config exactly as it was at each
    // report and needs no connected core.
    callbacks.strategyOrLandChanged = [&](const zuel::SelectorConfig& s) { reported.push_back(s); };
    callbacks.balanceChanged = [&](const zuel::SelectorConfig& s) { reported.push_back(s); };
    SelectorEditing editing(store(), storedSelector("Mine"), callbacks);
    editing.setSelectStrategy(zuel::LEAST_PING);
    // Asked for while the first change is still unstored. If this write were built from the config
    // shown at that moment, it would put the strategy back to ALL.
    editing.setBalanceStrategy(zuel::MEMORY);
    EXPECT_EQ(editing.config().strategy(), zuel::ALL) << "nothing is shown before it is stored";
    ASSERT_TRUE(waitUntil([&] { return reported.size() == 2; }));
    // From ALL and RANDOM, the first report has LEAST_PING and still RANDOM, the second LEAST_PING
    // and MEMORY: each write reports its own result, in the order of the calls.
    EXPECT_EQ(reported[0].strategy(), zuel::LEAST_PING);
    EXPECT_EQ(reported[0].balancestrategy(), zuel::RANDOM);
    EXPECT_EQ(reported[1].strategy(), zuel::LEAST_PING);
    EXPECT_EQ(reported[1].balancestrategy(), zuel::MEMORY);
    EXPECT_EQ(blob(QStringLiteral("Mine"))->strategy(), zuel::LEAST_PING);
    EXPECT_EQ(blob(QStringLiteral("Mine"))->balancestrategy(), zuel::MEMORY);
}

// A write that stores nothing (the row is gone) shows nothing and reports nothing;
// the next change is made from the config as it was.
TEST_F(SelectorsLiveTest, AFailedWriteChangesNothing)
{
    int reports = 0;
    SelectorCallbacks callbacks;
    callbacks.strategyOrLandChanged = [&](const zuel::SelectorConfig&) { ++reports; };
    // Built but never inserted, so the write finds no row to change.
    const zuel::SelectorConfig gone = newSelectorConfig(QStringLiteral("Gone"));
    SelectorEditing editing(store(), gone, callbacks);
    editing.setSelectStrategy(zuel::ALL_OK);
    // No callback or signal tells of this outcome, so the log entry is what the test waits for;
    // settling afterwards gives a mistaken report time to show up.
    ASSERT_TRUE(waitUntil([&] { return logged(QStringLiteral("save selector")); }));
    settle();
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(editing.config().SerializeAsString(), gone.SerializeAsString());
    // Saving a change must not create the row: a selector that is gone stays gone.
    EXPECT_FALSE(blob(QStringLiteral("Gone")));
    // The failure is only logged and puts no message in front of the user.
    EXPECT_TRUE(notifier.barTexts().isEmpty());
}

// A new selector is stored as the user named it, every node, ALL and RANDOM and no
// chain, and then given to the core. A name the page has, or only the store has, is
// refused with the message, and nothing is stored or sent.
TEST_F(SelectorsLiveTest, AddingStoresThenPushesAndRefusesDuplicates)
{
    // The refusal is compared with its English text, so the language is set here and given back at
    // the end.
    setCurrentLocalizations(AppLocalizations{Language::english});
    // The rules name both selectors before either of them is stored.
    connectUsing({QStringLiteral("Mine"), QStringLiteral("Elsewhere")});
    SelectorList list(store(), corePushes(*controller));
    std::vector<std::string> added;
    QObject::connect(&list, &SelectorList::added, [&](const zuel::SelectorConfig& s) { added.push_back(s.tag()); });
    bool loaded = false;
    // Connected before load is called, so the signal cannot be missed.
    QObject::connect(&list, &SelectorList::loaded, [&] { loaded = true; });
    list.load();
    ASSERT_TRUE(waitUntil([&] { return loaded; }));

    list.addSelector(QStringLiteral("Mine"));
    // The request is the last step of adding, so once it is counted the signal and the stored row
    // can be checked without further waiting.
    ASSERT_TRUE(waitUntil([&] { return calls("ClientService.ChangeSelector") == 1; }));
    EXPECT_EQ(added, std::vector<std::string>{"Mine"});
    const zuel::SelectorConfig stored = *blob(QStringLiteral("Mine"));
    EXPECT_EQ(stored.tag(), "Mine");
    EXPECT_TRUE(stored.filter().all());
    EXPECT_EQ(stored.strategy(), zuel::ALL);
    EXPECT_EQ(stored.balancestrategy(), zuel::RANDOM);
    EXPECT_THAT(stored.landhandlers(), IsEmpty());
    const auto request = lastRequest<zuel::clientgrpc::ChangeSelectorRequest>("ChangeSelector");
    ASSERT_EQ(request.selectorstoadd_size(), 1);
    // The core must get exactly what was stored, field for field.
    EXPECT_EQ(request.selectorstoadd(0).SerializeAsString(), stored.SerializeAsString());

    // Stored by someone else after the page read the store.
    zuel::SelectorConfig elsewhere = newSelectorConfig(QStringLiteral("Elsewhere"));
    // A strategy other than the default ALL marks this row, so that a refused add which overwrote
    // it with a new config would be noticed below.
    elsewhere.set_strategy(zuel::LEAST_PING);
    ASSERT_TRUE(get(store().insert(elsewhere)));
    // The two names are refused by different routes: the list already holds "Mine", while
    // "Elsewhere" is known only to the store. The user sees the same message for both.
    for (const char* name : {"Mine", "Elsewhere"}) {
        SCOPED_TRACE(name);
        // Both messages have the same text, so only the growing count proves that the second name
        // was refused too.
        const int bars = notifier.barTexts().size();
        list.addSelector(QString::fromUtf8(name));
        ASSERT_TRUE(waitUntil([&] { return notifier.barTexts().size() == bars + 1; }));
        EXPECT_EQ(notifier.barTexts().last(), QStringLiteral("Selector name cannot be duplicated"));
    }
    // Waits before checking that nothing more was added or sent, since a late request would
    // otherwise go unseen; the one call left in the count is the one for "Mine".
    settle();
    EXPECT_EQ(added, std::vector<std::string>{"Mine"});
    EXPECT_EQ(calls("ClientService.ChangeSelector"), 1);
    EXPECT_EQ(blob(QStringLiteral("Elsewhere"))->strategy(), zuel::LEAST_PING) << "the stored row stays as it was";
    setCurrentLocalizations(std::nullopt);
}

// Deleting takes the row and its relation rows out of the store, then tells the core
// and drops the selector from the list.
TEST_F(SelectorsLiveTest, DeletingRemovesTheRowsAndTheCoresSelector)
{
    const qint64 first = storeNode("first");
    const qint64 subscription = storeSubscription();
    zuel::SelectorConfig partial = storedSelector("Mine");
    partial.mutable_filter()->set_all(false);
    get(store().writeConfig(partial));
    // Stores one relation of each kind, so that the delete has a row to remove in all three
    // relation tables.
    for (const auto& write : {store().setNodeRelation(QStringLiteral("Mine"), first, true),
                              store().setGroupRelation(QStringLiteral("Mine"), QStringLiteral("default"), true),
                              store().setSubscriptionRelation(QStringLiteral("Mine"), subscription, true)})
        get(write);
    connectUsing({QStringLiteral("Mine")});
    SelectorList list(store(), corePushes(*controller));
    bool loaded = false;
    QObject::connect(&list, &SelectorList::loaded, [&] { loaded = true; });
    QStringList removed;
    QObject::connect(&list, &SelectorList::removed, [&](const QString& tag) { removed << tag; });
    list.load();
    ASSERT_TRUE(waitUntil([&] { return loaded; }));
    ASSERT_EQ(list.selectors().size(), 1);
    // The blob was written without nodes, so finding the node here shows that the list reads the
    // relations into the filter, and that there is something to delete.
    EXPECT_THAT(list.selectors()[0].filter().handlerids(), ElementsAre(first));

    list.deleteSelector(QStringLiteral("Mine"));
    // The signal comes after the store has been changed, so the blob and the relation rows can be
    // checked at once.
    ASSERT_TRUE(waitUntil([&] { return removed == QStringList{QStringLiteral("Mine")}; }));
    EXPECT_FALSE(blob(QStringLiteral("Mine")));
    EXPECT_THAT(relationNodes(QStringLiteral("Mine")), IsEmpty());
    EXPECT_THAT(relationGroups(QStringLiteral("Mine")), IsEmpty());
    EXPECT_THAT(relationSubscriptions(QStringLiteral("Mine")), IsEmpty());
    // The request is waited for on its own, as the removed signal does not tell whether the core
    // has received it.
    ASSERT_TRUE(waitUntil([&] { return calls("ClientService.ChangeSelector") == 1; }));
    const auto request = lastRequest<zuel::clientgrpc::ChangeSelectorRequest>("ChangeSelector");
    // The same method serves adding and removing; a delete names the tag to remove and must not
    // bring a selector to add.
    EXPECT_EQ(request.selectortoremove(), "Mine");
    EXPECT_EQ(request.selectorstoadd_size(), 0);
    EXPECT_TRUE(list.selectors().isEmpty());
}

}  // namespace
}  // namespace kaliro::nodes::selectors
