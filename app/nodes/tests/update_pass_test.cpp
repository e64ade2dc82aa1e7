/*
 * Checks an update pass from request to result, then the functions that turn its figures and times
 * into text. Passes against the development core show which handlers the request carries; passes
 * with a canned response show the order in which a result is displayed and listeners and database
 * watches are told. A pass that fails displays nothing and notifies nobody. The text tests need no
 * fixture and cover English and Chinese.
 */
#include "app/nodes/tests/updater_fixture.h"

#include "app/core_control/config/outbound_sections.h"
#include "app/nodes/update_interval.h"
#include "app/nodes/update_result.h"
#include "app/nodes/updated_at_text.h"
#include "platform/core_library/testing/dev_core_handle.h"

#include <stdexcept>

using namespace kaliro;
using kaliro::testenv::failureOf;
using kaliro::testenv::get;
using kaliro::testenv::waitUntil;

namespace {

// ok and speed decide whether a node is chosen for a pass. The key log path is optional: an empty
// string leaves the node without transport settings.
store::OutboundHandler storedNode(const char* tag, qint64 ok, double speed, const char* keyLog = "")
{
    store::HandlerConfig config;
    config.mutable_outbound()->set_tag(tag);
    config.mutable_outbound()->set_address("127.0.0.1");
    config.mutable_outbound()->set_port(443);
    // Protobuf's mutable accessors create the message they return, so calling them for an empty
    // path would already give the node TLS settings.
    if (*keyLog)
        config.mutable_outbound()->mutable_transport()->mutable_tls()->set_masterkeylog(keyLog);
    store::OutboundHandler row(config);
    row.ok = ok;
    row.speed = speed;
    return row;
}

// Passes through the development core, which records each request.
class UpdatePassTest : public nodes::testing::UpdaterTest {
protected:
    void SetUp() override
    {
        UpdaterTest::SetUp();
        // Recorded calls have to be gone before the test, since callCount is compared with an
        // exact number.
        devCore.reset();
        ASSERT_EQ(failureOf(coreClient.start()), QString());
    }
    void TearDown() override
    {
        devCore.reset();
        UpdaterTest::TearDown();
    }
    zuel::api::UpdateSubscriptionRequest lastRequest()
    {
        zuel::api::UpdateSubscriptionRequest request;
        // The recorded request is serialized bytes; parsing returns false on malformed data, which
        // fails the test but still hands back what was read.
        EXPECT_TRUE(request.ParseFromString(devCore.lastRequest("Api.UpdateSubscription")));
        return request;
    }

    devcore::testing::DevCoreHandle devCore;
};

class UpdateResultTest : public nodes::testing::UpdaterTest {};

}  // namespace

TEST_F(UpdatePassTest, AsksThroughDirectThenTheFastestUsableNodeWithItsKeyLogCleared)
{
    store::OutboundHandlerDao dao(database);
    get(dao.insertNode(storedNode("unusable but fastest", -1, 90)));
    // The node with ok -1 is passed over despite its speed of 90; among the rest, 50 beats 10.
    // best keeps the row id, since the request names the node by it and not by its stored tag.
    const qint64 best = get(dao.insertNode(storedNode("best", 1, 50, "/tmp/keys.log"))).id;
    get(dao.insertNode(storedNode("untested", 0, 10)));
    prefs.setAutoUpdate(false);
    build();
    int notified = 0;
    auto listening = updater->listenForHandlerChanges(updater.get(), [&] { ++notified; });
    setCurrentLocalizations(AppLocalizations{Language::english});

    devCore.fail("Api.UpdateSubscription", "subscription https://127.0.0.1/sub?token=t failed", 1, 13);
    // No subscription row is stored in this test: the id 7 goes to the core as it stands, and the
    // failure comes back through the future.
    EXPECT_NE(failureOf(updater->updateOne(7)), QString());
    const zuel::api::UpdateSubscriptionRequest one = lastRequest();
    EXPECT_EQ(one.id(), 7);
    EXPECT_FALSE(one.all());
    ASSERT_EQ(one.handlers_size(), 2);
    EXPECT_EQ(one.handlers(0).SerializeAsString(), core_control::defaultDirectHandler().SerializeAsString());
    EXPECT_EQ(one.handlers(1).outbound().tag(), std::to_string(best));
    EXPECT_EQ(one.handlers(1).outbound().address(), "127.0.0.1");
    // Clearing touches the path alone; the TLS settings it sat in must survive.
    EXPECT_TRUE(one.handlers(1).outbound().transport().has_tls());
    EXPECT_EQ(one.handlers(1).outbound().transport().tls().masterkeylog(), "");
    // A failed pass shows nothing and tells nobody.
    testenv::drainEvents();
    EXPECT_TRUE(notifier.barTexts().isEmpty());
    EXPECT_EQ(notified, 0);

    get(database.remove(store::Query<store::OutboundHandlersTable>()));
    // Awaited to its end: a reply arriving after the test's application object has gone
    // would find no thread to continue on.
    const QFuture<void> pass = updater->updateSubscriptions(true, 0);
    ASSERT_TRUE(waitUntil([&] { return pass.isFinished(); }));
    ASSERT_EQ(devCore.callCount("Api.UpdateSubscription"), 2);
    const zuel::api::UpdateSubscriptionRequest all = lastRequest();
    EXPECT_TRUE(all.all());
    // With the nodes removed, the direct handler is the one left.
    EXPECT_EQ(all.handlers_size(), 1);
}

TEST_F(UpdateResultTest, APassShowsItsResultThenTellsListenersAndWatches)
{
    zuel::api::UpdateSubscriptionResponse response;
    response.set_success(1);
    response.set_successnodes(3);
    response.add_failednodes("vmess://broken");
    nodes::SubscriptionUpdaterOptions options;
    options.update = [response](const zuel::api::UpdateSubscriptionRequest&) { return QtFuture::makeReadyFuture(response); };
    prefs.setAutoUpdate(false);
    build(core_control::ElvoStatus::disconnected, std::move(options));

    int deliveries = 0;
    auto watch = database.watch(store::Query<store::SubscriptionsTable>());
    auto watching = watch.subscribe(
        updater.get(), [&](const QList<store::Subscription>&) { ++deliveries; }, [](const store::StoreError&) {});
    // The watch delivers the present rows once on subscribing. Waiting for that first delivery
    // ties the later counts of 2 and 3 to the two passes.
    ASSERT_TRUE(waitUntil([&] { return deliveries == 1; }));
    QStringList order;
    // Recording the number of bars at the moment of the call shows the order: 1 on the second pass
    // means the result was displayed before the listener ran.
    auto listening = updater->listenForHandlerChanges(updater.get(),
                                                      [&] { order << QStringLiteral("listener:%1 bars").arg(notifier.barTexts().size()); });

    // Before the first frame there is no language to show the result in.
    get(updater->updateOne(1));
    // Only the bar depends on a language; the listener and the watch are told about this pass all
    // the same.
    EXPECT_TRUE(notifier.barTexts().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return order.size() == 1; }));
    EXPECT_EQ(order, QStringList{QStringLiteral("listener:0 bars")});
    EXPECT_TRUE(waitUntil([&] { return deliveries == 2; }));

    setCurrentLocalizations(AppLocalizations{Language::english});
    get(updater->updateOne(1));
    ASSERT_EQ(notifier.bars().size(), 1u);
    EXPECT_EQ(notifier.bars()[0].text, QStringLiteral("Successfully updated 1 subscription, 0 subscriptions failed. "
                                                      "3 nodes added, 1 node failed to parse"));
    EXPECT_EQ(notifier.bars()[0].duration, std::chrono::seconds(4));
    ASSERT_TRUE(waitUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order.last(), QStringLiteral("listener:1 bars"));
    EXPECT_TRUE(waitUntil([&] { return deliveries == 3; }));

    // The failed line offers its detail, which the frame's presenter opens.
    const std::optional<BarAction> action = notifier.bars()[0].options.action;
    ASSERT_TRUE(action);
    EXPECT_EQ(action->label, QStringLiteral("Failure detail"));
    QList<nodes::UpdateResult> presented;
    // The presenter is set after the bar was shown, so the action has to look it up when pressed,
    // not when the bar is made.
    updater->setFailureDetailPresenter([&](const nodes::UpdateResult& r) { presented << r; });
    action->onPressed();
    ASSERT_EQ(presented.size(), 1);
    EXPECT_EQ(presented[0].failedNodes, QStringList{QStringLiteral("vmess://broken")});
    EXPECT_TRUE(presented[0].errorReasons.isEmpty());
}

TEST_F(UpdateResultTest, AResultWithoutFailuresOffersNoDetail)
{
    zuel::api::UpdateSubscriptionResponse response;
    response.set_success(2);
    nodes::SubscriptionUpdaterOptions options;
    options.update = [response](const zuel::api::UpdateSubscriptionRequest&) { return QtFuture::makeReadyFuture(response); };
    prefs.setAutoUpdate(false);
    build(core_control::ElvoStatus::disconnected, std::move(options));
    setCurrentLocalizations(AppLocalizations{Language::chinese});
    get(updater->updateOne(1));
    ASSERT_EQ(notifier.bars().size(), 1u);
    EXPECT_EQ(notifier.bars()[0].text, QStringLiteral("成功更新2个订阅，失败0个订阅; 成功添加0个节点，失败0个节点"));
    // Both failure counts are zero, so the bar gets no action.
    EXPECT_FALSE(notifier.bars()[0].options.action);
}

TEST(UpdateIntervalTest, ChoicesAndTheirTexts)
{
    EXPECT_EQ(nodes::updateIntervalChoices().size(), 27);
    EXPECT_EQ(nodes::updateIntervalChoices().indexOf(300), 7);
    // The text is in whole hours from 60 minutes on, rounded down, so 90 gives 1 hour, and it
    // stops at 24 hours, so 5000 does not give 83.
    const struct {
        qint64 minutes;
        const char* english;
        const char* chinese;
    } cases[] = {
        {1, "1 Minute", "1分钟"},  {10, "10 Minutes", "10分钟"}, {60, "1 Hour", "1小时"},      {90, "1 Hour", "1小时"},
        {120, "2 Hours", "2小时"}, {1440, "24 Hours", "24小时"}, {5000, "24 Hours", "24小时"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nodes::formatUpdateInterval(c.minutes, {Language::english}), QString::fromUtf8(c.english)) << c.minutes;
        EXPECT_EQ(nodes::formatUpdateInterval(c.minutes, {Language::chinese}), QString::fromUtf8(c.chinese)) << c.minutes;
    }
    // A stored value that is no choice shows as the nearest one; 90 is no choice.
    EXPECT_EQ(nodes::nearestIntervalIndex(90), 3);
    // Values beyond either end land on the first or last index; 26 is the last of 27 choices.
    EXPECT_EQ(nodes::nearestIntervalIndex(5), 0);
    EXPECT_EQ(nodes::nearestIntervalIndex(100000), 26);
}

TEST(UpdatedAtTextTest, NeverRefreshedShowsNoTime)
{
    EXPECT_EQ(nodes::updatedAtText(0, {Language::english}), QString());
    // Built and shown in local time, so the expected 09:05 does not depend on the time zone the
    // test runs in.
    const qint64 monday = QDateTime(QDate(2026, 12, 14), QTime(9, 5)).toMSecsSinceEpoch();
    EXPECT_EQ(nodes::updatedAtText(monday, {Language::english}), QStringLiteral("Updated at Monday, 09:05"));
    EXPECT_EQ(nodes::updatedAtText(monday, {Language::chinese}), QStringLiteral("更新于 星期一, 09:05"));
}

// The core writes `last_update` on every attempt and `last_success_update` only on
// success: a later attempt is a failure, which the row must not show as fresh.
TEST(UpdatedAtTextTest, AnAttemptAfterTheLastSuccessIsAFailure)
{
    const qint64 monday = QDateTime(QDate(2026, 12, 14), QTime(9, 5)).toMSecsSinceEpoch();
    // Five minutes in milliseconds move the attempt from 09:05 to 09:10, the time the text must
    // name, rather than that of the last success.
    const qint64 later = monday + 5 * 60 * 1000;
    EXPECT_EQ(nodes::updateFailedAtText(later, monday, {Language::english}), QStringLiteral("Update failed at Monday, 09:10"));
    EXPECT_EQ(nodes::updateFailedAtText(later, 0, {Language::chinese}), QStringLiteral("更新失败于 星期一, 09:10"));
    EXPECT_EQ(nodes::updateFailedAtText(monday, monday, {Language::english}), QString());  // the last attempt succeeded
    EXPECT_EQ(nodes::updateFailedAtText(0, 0, {Language::english}), QString());  // never attempted
}

TEST(UpdateResultTextTest, CountsInBothLanguages)
{
    // English shortens from thousands, 1234 to 1.2K and 12345 to 12K; Chinese shortens by ten
    // thousands, so 1234 and 1500 stay whole and 12345 becomes 1.2万. The English singular is used
    // for exactly 1, and 0 takes the plural.
    const struct {
        qint64 success, fail, nodes, failed;
        const char* english;
        const char* chinese;
    } cases[] = {
        {0, 0, 0, 0, "Successfully updated 0 subscriptions, 0 subscriptions failed. 0 nodes added, 0 nodes failed to parse",
         "成功更新0个订阅，失败0个订阅; 成功添加0个节点，失败0个节点"},
        {1, 1, 1, 1, "Successfully updated 1 subscription, 1 subscription failed. 1 node added, 1 node failed to parse",
         "成功更新1个订阅，失败1个订阅; 成功添加1个节点，失败1个节点"},
        {3, 2, 250, 7, "Successfully updated 3 subscriptions, 2 subscriptions failed. 250 nodes added, 7 nodes failed to parse",
         "成功更新3个订阅，失败2个订阅; 成功添加250个节点，失败7个节点"},
        {1234, 0, 12345, 1500,
         "Successfully updated 1.2K subscriptions, 0 subscriptions failed. 12K nodes added, 1.5K nodes failed to parse",
         "成功更新1234个订阅，失败0个订阅; 成功添加1.2万个节点，失败1500个节点"},
    };
    for (const auto& c : cases) {
        nodes::UpdateResult result{c.success, c.fail, c.nodes, {}, {}};
        // The number of failed nodes is taken from the length of the list, so the content of its
        // lines does not matter here.
        for (qint64 i = 0; i < c.failed; ++i)
            result.failedNodes << QStringLiteral("line");
        EXPECT_EQ(nodes::updateResultText(result, {Language::english}), QString::fromUtf8(c.english));
        EXPECT_EQ(nodes::updateResultText(result, {Language::chinese}), QString::fromUtf8(c.chinese));
    }
}
