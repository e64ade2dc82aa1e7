#include "app/nodes/subscription_updater.h"

#include "app/base/app_directories.h"
#include "app/base/preference_store.h"
#include "app/base/report_error.h"
#include "app/core_control/api_client/core_client.h"
#include "app/store/init_database.h"
#include "app/store/tables.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <stdexcept>

using namespace kaliro;
using kaliro::testenv::waitUntil;

namespace {

class SubscriptionUpdaterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setAppSupportDirectory(profile.path());
        setAppCacheDirOverride(profile.path());
        previousSink = setErrorReportSink([this](const QString& tag, const QString& error) { reports << tag + ": " + error; });
    }
    void TearDown() override { setErrorReportSink(previousSink); }

    QTemporaryDir profile;
    QStringList reports;
    ErrorReportSink previousSink;
    store::AppDatabase database{store::applicationOpenHooks()};
    core_control::CoreClient coreClient;
    PreferenceStore prefs{std::make_shared<PreferencesFile>(profile.filePath(QStringLiteral("prefs.json")), QJsonObject())};
    nodes::SubscriptionUpdater updater{coreClient, database, store::OutboundHandlerDao(database), prefs};
};

}  // namespace

TEST_F(SubscriptionUpdaterTest, ListenersRunInOrderAndAThrowingOneIsReported)
{
    QStringList calls;
    auto first = updater.addListener([&] { calls << QStringLiteral("first"); });
    auto failing = updater.addListener([&] {
        calls << QStringLiteral("failing");
        throw std::runtime_error("listener broke");
    });
    auto removed = updater.addListener([&] { calls << QStringLiteral("removed"); });
    auto last = updater.addListener([&] { calls << QStringLiteral("last"); });
    removed.cancel();

    updater.notifyListeners();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("first"), QStringLiteral("failing"), QStringLiteral("last")}));
    EXPECT_EQ(reports, QStringList{QStringLiteral("subscription updater listener: listener broke")});
}

TEST_F(SubscriptionUpdaterTest, NotifyUpdatedReachesHandlerListenersAndReRunsSubscriptionWatches)
{
    int deliveries = 0;
    auto watch = database.watch(store::Query<store::SubscriptionsTable>());
    auto watching = watch.subscribe(&updater, [&](const QList<store::Subscription>&) { ++deliveries; }, [](const store::StoreError&) {});
    ASSERT_TRUE(waitUntil([&] { return deliveries == 1; }));

    int handlerChanges = 0;
    QObject context;
    auto listening = updater.listenForHandlerChanges(&context, [&] { ++handlerChanges; });
    updater.notifyUpdated();
    EXPECT_TRUE(waitUntil([&] { return deliveries == 2 && handlerChanges == 1; }));
}
