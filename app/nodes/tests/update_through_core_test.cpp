// Update passes carried out by the development core itself: it downloads the link
// from a loopback server and writes the nodes and times into the profile's store file,
// which the node list then shows.
#include "app/nodes/node_list/node_labels.h"
#include "app/nodes/node_list/node_list_controller.h"
#include "app/nodes/node_list/testing/idle_doubles.h"
#include "app/nodes/testing/subscription_server.h"
#include "app/nodes/tests/updater_fixture.h"
#include "app/nodes/update_result.h"
#include "platform/core_library/testing/dev_core_handle.h"

#include <QByteArray>
#include <QDateTime>

using namespace kaliro;
using kaliro::testenv::failureOf;
using kaliro::testenv::get;
using kaliro::testenv::waitUntil;

namespace {

// The tests expect the part after '#' as the node's name, here "first" and "second".
const std::string kFirst = "trojan://pw@127.0.0.3:443#first";
const std::string kSecond = "socks://127.0.0.5:1080#second";

std::string base64(const std::string& text) { return QByteArray::fromStdString(text).toBase64().toStdString(); }

// A subscription that holds the node "kept", shown by a node list, and the updater
// asking the development core, which reads the same file.
class UpdateThroughCoreTest : public nodes::testing::UpdaterTest {
protected:
    void SetUp() override
    {
        // The base fixture points the app's directories at the temporary profile, so it runs
        // before the core is reset and started.
        UpdaterTest::SetUp();
        devCore.reset();
        // An empty failure text means the start succeeded; a fatal failure in SetUp makes
        // GoogleTest skip the test body.
        ASSERT_EQ(failureOf(coreClient.start()), QString());
        // The expected bar texts are the English ones; the base TearDown clears this choice.
        setCurrentLocalizations(AppLocalizations{Language::english});
        // Set before build(), so the updater is constructed with automatic updating already off.
        prefs.setAutoUpdate(false);
        // Built without an `update` option, the updater sends its passes through coreClient.
        build();
        // Collects what the failure dialog would be given; the failing test triggers it by
        // pressing the bar's action.
        updater->setFailureDetailPresenter([this](const nodes::UpdateResult& r) { presented << r; });
    }
    void TearDown() override
    {
        // The controller was given a reference to the updater, which the base TearDown destroys,
        // so the list goes first.
        list.reset();
        devCore.reset();
        UpdaterTest::TearDown();
    }

    // A subscription last refreshed at `lastUpdate`, with one node of its own.
    store::Subscription subscriptionAt(const std::string& path, qint64 lastUpdate)
    {
        // Stores `lastUpdate` as both the attempt and the success time, and the link as the
        // subscription's name.
        store::Subscription row = storeSubscription(server.link(path), lastUpdate);
        store::HandlerConfig config;
        // The tag is the name by which shown() and storedOf() recognise this node.
        config.mutable_outbound()->set_tag("kept");
        config.mutable_outbound()->set_address("127.0.0.9");
        store::OutboundHandlersCompanion node;
        node.config = config;
        node.subId = row.id;
        get(database.insert(node));
        return row;
    }
    void showGroupOf(const store::Subscription& row)
    {
        // The failing test calls this once per case, each time replacing the controller of the
        // case before.
        list = std::make_unique<nodes::NodeListController>(store::OutboundHandlerDao(database), idleCore, coreClient, *updater, prefs);
        list->add(nodes::LoadNodeListEvent{});
        list->add(nodes::SelectGroupEvent{store::SubscriptionGroup(row)});
        // Loading is asynchronous. Waiting for the old node here gives a known starting point, so
        // a later change in the list comes from the update.
        ASSERT_TRUE(waitUntil([&] { return shown() == QStringList{QStringLiteral("kept")}; }));
    }
    // Names in list order, so comparing with a QStringList checks the order too.
    QStringList shown() const
    {
        QStringList names;
        for (const nodes::NodeRow& r : list->state().nodes)
            names << nodes::nodeName(*r);
        return names;
    }
    // Reads the database directly, which separates what the core wrote from what the list has
    // picked up.
    QStringList storedOf(qint64 subscription)
    {
        store::NodeQuery query;
        query.subId = subscription;
        QStringList names;
        for (const store::OutboundHandler& n : get(store::OutboundHandlerDao(database).queryNodes(query)))
            names << nodes::nodeName(n);
        return names;
    }
    store::Subscription stored(qint64 id)
    {
        store::SubscriptionsTable s;
        return get(database.selectOne(store::Query<store::SubscriptionsTable>().where(s.id == id)));
    }

    devcore::testing::DevCoreHandle devCore;
    nodes::testing::SubscriptionServer server;
    nodes::testing::IdleNodeListCore idleCore;
    std::unique_ptr<nodes::NodeListController> list;
    QList<nodes::UpdateResult> presented;
};

}  // namespace

TEST_F(UpdateThroughCoreTest, TheCoresNodesReplaceTheOldOnesAndTheListShowsThem)
{
    // Two links that parse and one line that does not, which gives the "2 nodes added, 1 node
    // failed" expected below.
    server.serve("/sub", base64(kFirst + "\r\n" + kSecond + "\r\nvless://broken\r\n"));
    // Starts at 0, so any later time must have been written by this pass.
    const store::Subscription row = subscriptionAt("/sub", 0);
    showGroupOf(row);

    // The expected times follow the system clock, not the fixture's fixed `clock`, so the pass is
    // bracketed by two readings.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    get(updater->updateOne(row.id));
    const qint64 after = QDateTime::currentMSecsSinceEpoch();

    // The exact list also proves that "kept" is gone: the new nodes replace the old ones and are
    // not added to them.
    EXPECT_EQ(storedOf(row.id), (QStringList{"first", "second"}));
    const store::Subscription updated = stored(row.id);
    EXPECT_GE(updated.lastUpdate, before);
    EXPECT_LE(updated.lastUpdate, after);
    // A successful pass writes one time to both columns.
    EXPECT_EQ(updated.lastSuccessUpdate, updated.lastUpdate);
    // The list follows the store asynchronously, so its rows may arrive after the update's future
    // has finished.
    EXPECT_TRUE(waitUntil([&] { return shown() == QStringList({"first", "second"}); })) << shown().join(", ").toStdString();
    EXPECT_EQ(notifier.barTexts(), QStringList{QStringLiteral("Successfully updated 1 subscription, 0 subscriptions failed. "
                                                              "2 nodes added, 1 node failed to parse")});
}

// The server's failure reaches the user by the subscription's name; the nodes and
// the time of the last success stay.
TEST_F(UpdateThroughCoreTest, AFailingServerKeepsTheOldNodesAndReportsTheFailure)
{
    const struct {
        const char* name;
        std::string path;
        int status;
        std::string body;
        std::string reason;  // empty: any
    } cases[] = {
        {"server error", "/error", 500, "try later", ""},
        {"no nodes in the body", "/empty", 200, "<html></html>", "the subscription holds no node"},
    };
    // Non-zero and in the past, so the checks can tell a moved attempt time from an untouched
    // success time.
    constexpr qint64 kLastSuccess = 1'700'000'000'000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The notifier lives through all cases, so each case counts only the bars it adds;
        // `presented` is cleared for the same reason.
        const std::size_t barsBefore = notifier.bars().size();
        presented.clear();
        server.serve(c.path, c.body, c.status);
        const store::Subscription row = subscriptionAt(c.path, kLastSuccess);
        showGroupOf(row);

        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        get(updater->updateOne(row.id));
        // Nothing is expected to change, so there is no condition to wait for. Draining the events
        // and the store's queue gives an unwanted change the time to show up before the checks.
        settle();

        EXPECT_EQ(storedOf(row.id), QStringList{QStringLiteral("kept")});
        EXPECT_EQ(shown(), QStringList{QStringLiteral("kept")});
        const store::Subscription updated = stored(row.id);
        // The attempt moves `lastUpdate` while `lastSuccessUpdate` stays; updateFailedAtText
        // recognises a failed refresh by this gap.
        EXPECT_GE(updated.lastUpdate, before);
        EXPECT_EQ(updated.lastSuccessUpdate, kLastSuccess);

        // Fatal, because back() below needs a bar to exist; the action and the list sizes are
        // asserted for the same reason before they are used.
        ASSERT_EQ(notifier.bars().size(), barsBefore + 1);
        const RecordingNotifier::Bar bar = notifier.bars().back();
        EXPECT_EQ(bar.text, QStringLiteral("Successfully updated 0 subscriptions, 1 subscription failed. "
                                           "0 nodes added, 0 nodes failed to parse"));
        ASSERT_TRUE(bar.options.action);
        // Pressing the action calls the presenter set in SetUp directly, so the result can be
        // checked on the next line.
        bar.options.action->onPressed();
        ASSERT_EQ(presented.size(), 1);
        ASSERT_EQ(presented[0].errorReasons.size(), 1);
        const auto& [name, reason] = presented[0].errorReasons.first();
        EXPECT_EQ(name, row.name);
        if (!c.reason.empty()) {
            EXPECT_EQ(reason, QString::fromStdString(c.reason));
        }
        EXPECT_FALSE(reason.contains(QStringLiteral("SECRET"))) << reason.toStdString();
    }
}
