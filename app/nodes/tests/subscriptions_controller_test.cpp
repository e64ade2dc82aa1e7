/*
 * Drives the subscriptions controller with events and checks what reaches the store, the updater,
 * the notifier and the error reports; recognizing links and shortening them for logs are tested on
 * their own. An accepted add or edit is written to the database first, then handed to the updater,
 * and its id stays in the busy set until that update ends. A refused one shows a bar and asks for
 * no update. The scripted updater leaves updates open, so a test can look at the busy state before
 * it lets them succeed or fail.
 */
#include "app/nodes/subscriptions_controller.h"

#include "app/base/app_directories.h"
#include "app/base/localization.h"
#include "app/base/preference_store.h"
#include "app/base/recording_notifier.h"
#include "app/base/report_error.h"
#include "app/nodes/subscription_link.h"
#include "app/nodes/tests/scripted_refresher.h"
#include "app/store/init_database.h"
#include "app/store/tables.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <stdexcept>

using namespace kaliro;
using kaliro::testenv::get;
using kaliro::testenv::waitUntil;

namespace {

class SubscriptionsControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setAppSupportDirectory(profile.path());
        setAppCacheDirOverride(profile.path());
        previousSink = setErrorReportSink([this](const QString& tag, const QString& error) { reports << tag + ": " + error; });
        setCurrentLocalizations(AppLocalizations{Language::english});
    }
    void TearDown() override
    {
        // The sink installed in SetUp captures this fixture, so it must be gone before the fixture
        // is destroyed; later tests find the former sink again.
        setErrorReportSink(previousSink);
        setCurrentLocalizations(std::nullopt);
    }

    QList<store::Subscription> stored() { return get(database.select(store::Query<store::SubscriptionsTable>())); }
    store::Subscription storeOne(const QString& link)
    {
        store::SubscriptionsCompanion values;
        values.name = QStringLiteral("first");
        values.link = link;
        values.lastUpdate = 0;
        values.lastSuccessUpdate = 0;
        return get(dao.insertSubscription(values));
    }
    bool idle()
    {
        // Both have to clear: single updates live in the id set, an update of all in its own flag.
        // False means that this did not happen in time.
        return waitUntil([&] { return controller.state().updatingIds.isEmpty() && !controller.state().updatingAll; });
    }

    // Declaration order matters here: prefs takes its path from profile, dao is built on database,
    // and the controller uses dao, updater and prefs, so it comes last and is destroyed first.
    QTemporaryDir profile;
    QStringList reports;
    ErrorReportSink previousSink;
    RecordingNotifier notifier;
    store::AppDatabase database{store::applicationOpenHooks()};
    store::OutboundHandlerDao dao{database};
    PreferenceStore prefs{std::make_shared<PreferencesFile>(profile.filePath(QStringLiteral("prefs.json")), QJsonObject())};
    nodes::testing::ScriptedRefresher updater;
    QList<bool> pushedSwitch;
    QList<int> pushedInterval;
    QList<bool> selfUpdateSwitch;
    // Each link only records its argument and, where a future is expected, returns a finished one,
    // so the controller has no core to wait for here.
    nodes::SubscriptionsController controller{
        dao, updater, prefs,
        nodes::RefreshSwitchLinks{[this](bool on) { pushedSwitch << on; return doneFuture(); },
                                  [this](int minutes) { pushedInterval << minutes; return doneFuture(); },
                                  [this](bool on) { selfUpdateSwitch << on; }}};
};

}  // namespace

// Surrounding white space is ignored and the scheme's case does not matter, but white space
// between two addresses refuses the whole text.
TEST(SubscriptionLinkTest, OnlyOneWebUrlWithAHostIsASubscription)
{
    const struct {
        const char* text;
        bool link;
    } cases[] = {
        {"https://127.0.0.1/sub?token=abc", true},
        {"  http://127.0.0.2:8080/s  \n", true},
        {"HTTPS://127.0.0.3/x", true},
        {"", false},
        {"   ", false},
        {"ftp://127.0.0.1/sub", false},
        {"vmess://eyJhZGQiOiIxMjcuMC4wLjEifQ==", false},
        {"https:///nohost", false},
        {"https://127.0.0.1/a https://127.0.0.1/b", false},
        {"https://127.0.0.1/a\nhttps://127.0.0.1/b", false},
        {"127.0.0.1/sub", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nodes::isSubscriptionLink(QString::fromUtf8(c.text)), c.link) << c.text;
}

// The port goes as well as the path and query. redactLinks shortens each link inside a longer
// text, while the quotes and words around it stay.
TEST(SubscriptionLinkTest, LogsKeepOnlySchemeAndHost)
{
    EXPECT_EQ(nodes::redactedLink(QStringLiteral("https://127.0.0.1:8443/api/sub?token=secret")), QStringLiteral("https://127.0.0.1"));
    EXPECT_EQ(nodes::redactLinks(QStringLiteral("Get \"http://127.0.0.2/sub/secret?t=1\": connection refused; https://127.0.0.3/x")),
              QStringLiteral("Get \"http://127.0.0.2\": connection refused; https://127.0.0.3"));
    EXPECT_EQ(nodes::redactLinks(QStringLiteral("no link here")), QStringLiteral("no link here"));
}

TEST_F(SubscriptionsControllerTest, AddStoresTheTrimmedLinkAndKeepsItBusyUntilItsUpdateEnds)
{
    controller.add(nodes::AddSubscriptionEvent{QStringLiteral("mine"), QStringLiteral("  https://127.0.0.1/sub?token=a \n")});
    ASSERT_TRUE(waitUntil([&] { return updater.updated.size() == 1; }));
    const QList<store::Subscription> rows = stored();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].name, QStringLiteral("mine"));
    EXPECT_EQ(rows[0].link, QStringLiteral("https://127.0.0.1/sub?token=a"));
    EXPECT_EQ(rows[0].lastUpdate, 0);
    EXPECT_EQ(updater.updated[0], rows[0].id);
    EXPECT_TRUE(controller.state().isUpdating(rows[0].id));

    // An update failure only clears the busy id and is logged, never shown.
    updater.pending[rows[0].id].fail(QStringLiteral("download failed"));
    EXPECT_TRUE(idle());
    EXPECT_TRUE(notifier.barTexts().isEmpty());
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(SubscriptionsControllerTest, RefusedAddsSayWhyAndLeaveTheBusySetAlone)
{
    // The row already there makes the first case fail on the unique link; the others fail on the
    // text itself, and all three must leave this single row.
    storeOne(QStringLiteral("https://127.0.0.1/same"));
    const struct {
        QString link;
        QString message;
    } cases[] = {
        {QStringLiteral("https://127.0.0.1/same"),
         QStringLiteral("Failed to add subscription, there is an existing subscription with the same link")},
        {QStringLiteral("not a link"), QStringLiteral("Invalid subscription link")},
        {QString(), QStringLiteral("Invalid subscription link")},
    };
    int bars = 0;
    for (const auto& c : cases) {
        controller.add(nodes::AddSubscriptionEvent{QStringLiteral("again"), c.link});
        // Each refusal adds one bar, so waiting for bars + 1 keeps a case from matching the
        // message of the one before.
        ASSERT_TRUE(waitUntil([&] { return notifier.barTexts().size() == bars + 1; })) << c.link.toStdString();
        EXPECT_EQ(notifier.barTexts().last(), c.message);
        ++bars;
    }
    EXPECT_EQ(stored().size(), 1);
    EXPECT_TRUE(updater.updated.isEmpty());
    EXPECT_TRUE(controller.state().updatingIds.isEmpty());
}

TEST_F(SubscriptionsControllerTest, AStoreFailureOnAddIsShownInTheCurrentLanguage)
{
    setCurrentLocalizations(AppLocalizations{Language::chinese});
    // Any refusal of the store other than the unique link.
    get(database.transaction([](store::Connection& c) {
        // RAISE(ABORT) makes the insert fail as an SQLite constraint error does, but without a
        // duplicate link, so the general message must appear instead of the one about an existing
        // subscription.
        c.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON subscriptions BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        return 0;
    }));
    controller.add(nodes::AddSubscriptionEvent{QStringLiteral("x"), QStringLiteral("https://127.0.0.1/x")});
    ASSERT_TRUE(waitUntil([&] { return !notifier.barTexts().isEmpty(); }));
    EXPECT_EQ(notifier.barTexts(), QStringList{QStringLiteral("添加订阅失败")});
}

TEST_F(SubscriptionsControllerTest, EditStoresNameAndLinkThenUpdatesAndReportsAFailedUpdate)
{
    const store::Subscription row = storeOne(QStringLiteral("https://127.0.0.1/old"));
    controller.add(nodes::EditSubscriptionEvent{row.id, QStringLiteral("renamed"), QStringLiteral("https://127.0.0.2/new?token=t")});
    ASSERT_TRUE(waitUntil([&] { return updater.updated == QList<qint64>{row.id}; }));
    EXPECT_EQ(stored()[0].name, QStringLiteral("renamed"));
    EXPECT_EQ(stored()[0].link, QStringLiteral("https://127.0.0.2/new?token=t"));
    EXPECT_TRUE(controller.state().isUpdating(row.id));

    updater.pending[row.id].fail(QStringLiteral("Get https://127.0.0.2/new?token=t: refused"));
    EXPECT_TRUE(idle());
    // Unlike a failed update after an add, this one reaches the error sink, with the link in its
    // text cut to scheme and host.
    EXPECT_EQ(reports, QStringList{QStringLiteral("SubscriptionsController: Get https://127.0.0.2: refused")});

    controller.add(nodes::EditSubscriptionEvent{row.id, QStringLiteral("bad"), QStringLiteral("javascript:alert(1)")});
    ASSERT_TRUE(waitUntil([&] { return !notifier.barTexts().isEmpty(); }));
    EXPECT_EQ(notifier.barTexts(), QStringList{QStringLiteral("Invalid subscription link")});
    // The link is checked before anything is written, so the refused edit changes not even the
    // name.
    EXPECT_EQ(stored()[0].name, QStringLiteral("renamed"));
}

TEST_F(SubscriptionsControllerTest, OnlyAChangedDialogResultBecomesAnEdit)
{
    store::Subscription row;
    row.id = 7;
    row.name = QStringLiteral("name");
    row.link = QStringLiteral("https://127.0.0.1/s");
    // No result and a result equal to the row both give no event, so an unchanged dialog leads to
    // neither a write nor an update. A changed name alone is enough, and the link is then carried
    // over.
    EXPECT_FALSE(nodes::editEventFor(row, std::nullopt));
    EXPECT_FALSE(nodes::editEventFor(row, nodes::SubscriptionInput{row.name, row.link}));
    const auto renamed = nodes::editEventFor(row, nodes::SubscriptionInput{QStringLiteral("other"), row.link});
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->id, 7);
    EXPECT_EQ(renamed->name, QStringLiteral("other"));
    EXPECT_EQ(renamed->link, row.link);
}

TEST_F(SubscriptionsControllerTest, SingleUpdatesRunSideBySideAndUpdateAllHasItsOwnFlag)
{
    store::Subscription a = storeOne(QStringLiteral("https://127.0.0.1/a"));
    store::Subscription b = storeOne(QStringLiteral("https://127.0.0.1/b"));
    controller.add(nodes::UpdateSubscriptionEvent{a});
    controller.add(nodes::UpdateSubscriptionEvent{b});
    // Read without waiting: the ids enter the busy set within add() itself, before either update
    // ends.
    EXPECT_EQ(controller.state().updatingIds, (QSet<qint64>{a.id, b.id}));
    updater.pending[a.id].succeed();
    ASSERT_TRUE(waitUntil([&] { return controller.state().updatingIds == QSet<qint64>{b.id}; }));
    updater.pending[b.id].fail(QStringLiteral("core not ready"));
    EXPECT_TRUE(idle());
    EXPECT_EQ(reports, QStringList{QStringLiteral("SubscriptionsController: core not ready")});

    controller.add(nodes::UpdateAllSubscriptionsEvent{});
    EXPECT_TRUE(controller.state().updatingAll);
    updater.all.succeed();
    EXPECT_TRUE(idle());
}

TEST_F(SubscriptionsControllerTest, SwitchAndIntervalStoreTellTheCoreAndTheUpdater)
{
    // No waiting is needed: the preference is stored and all three receivers are told before the
    // call returns.
    controller.switchAutoUpdate(false);
    EXPECT_FALSE(prefs.autoUpdate());
    controller.switchAutoUpdate(true);
    EXPECT_TRUE(prefs.autoUpdate());
    EXPECT_EQ(pushedSwitch, (QList<bool>{false, true}));
    EXPECT_EQ(updater.followed, (QList<bool>{false, true}));
    // The application's own update check shares the key and follows it too.
    EXPECT_EQ(selfUpdateSwitch, (QList<bool>{false, true}));

    controller.changeUpdateInterval(120);
    EXPECT_EQ(prefs.updateInterval(), 120);
    EXPECT_EQ(pushedInterval, QList<int>{120});
    // A new interval restarts the updater so that an armed timer is computed afresh.
    EXPECT_EQ(updater.restarts, 1);
}
