#pragma once

#include "app/base/app_directories.h"
#include "app/base/futures.h"
#include "app/base/localization.h"
#include "app/base/preference_store.h"
#include "app/base/recording_notifier.h"
#include "app/base/report_error.h"
#include "app/base/single_shot_timer.h"
#include "app/core_control/api_client/core_client.h"
#include "app/core_control/runner/elvo_windows_platform.h"
#include "app/nodes/subscription_updater.h"
#include "app/store/init_database.h"
#include "app/store/tables.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <optional>

namespace kaliro::nodes::testing {

// A timer the test fires; it remembers every wait it was started with.
class ManualTimer : public SingleShotTimer {
public:
    void setOnTimeout(std::function<void()> onTimeout) override { m_onTimeout = std::move(onTimeout); }
    void start(std::chrono::milliseconds wait) override
    {
        waits.push_back(wait);
        active = true;
    }
    void stop() override { active = false; }
    bool isActive() const override { return active; }
    void fire()
    {
        active = false;
        m_onTimeout();
    }

    std::vector<std::chrono::milliseconds> waits;
    bool active = false;

private:
    std::function<void()> m_onTimeout;
};

// The core runner as the updater follows it: a status the test sets and publishes.
class StatusRunner : public core_control::ElvoWindowsPlatform {
public:
    explicit StatusRunner(core_control::ElvoStatus initial) : current(initial), stream({initial}) {}
    QFuture<void> start(const std::optional<zuel::ElvoConfig>&, const std::optional<QString>&) override { return doneFuture(); }
    QFuture<void> stop() override { return doneFuture(); }
    void pollStatus() override {}
    core_control::ElvoStatus status() override { return current; }
    const ReplayStream<core_control::ElvoStatusUpdate>& statusStream() const override { return stream; }
    QFuture<bool> isRunningAsAdmin() override { return QtFuture::makeReadyFuture(false); }
    void change(core_control::ElvoStatus status)
    {
        current = status;
        stream.publish({status});
    }

    core_control::ElvoStatus current;
    ReplayStream<core_control::ElvoStatusUpdate> stream;
};

// A profile with its own store and preferences, the updater built on demand.
// Public: the tests' tables act on it through lambdas.
class UpdaterTest : public ::testing::Test {
public:
    static constexpr qint64 kNow = 1'800'000'000'000;  // a fixed instant, milliseconds

    void SetUp() override
    {
        setAppSupportDirectory(profile.path());
        setAppCacheDirOverride(profile.path());
        previousSink = setErrorReportSink([this](const QString& tag, const QString& error) { reports << tag + ": " + error; });
    }
    void TearDown() override
    {
        updater.reset();
        setErrorReportSink(previousSink);
        setCurrentLocalizations(std::nullopt);
    }

    // `update`: Api.UpdateSubscription; none asks the core client.
    SubscriptionUpdater& build(core_control::ElvoStatus status = core_control::ElvoStatus::disconnected,
                               SubscriptionUpdaterOptions options = {})
    {
        updater.reset();
        runner = std::make_unique<StatusRunner>(status);
        auto manual = std::make_unique<ManualTimer>();
        timer = manual.get();
        options.timer = std::move(manual);
        options.now = [this] { return clock; };
        updater = std::make_unique<SubscriptionUpdater>(coreClient, database, store::OutboundHandlerDao(database), prefs,
                                                        *runner, std::move(options));
        return *updater;
    }
    store::Subscription storeSubscription(const QString& link, qint64 lastUpdate)
    {
        store::SubscriptionsCompanion values;
        values.name = link;
        values.link = link;
        values.lastUpdate = lastUpdate;
        values.lastSuccessUpdate = lastUpdate;
        return testenv::get(store::OutboundHandlerDao(database).insertSubscription(values));
    }
    // Lets queued status changes arrive and every read the updater started end: the
    // store's worker runs jobs in order.
    void settle()
    {
        testenv::drainEvents();
        testenv::get(store::OutboundHandlerDao(database).leastRecentlyUpdatedSubscription());
        testenv::drainEvents();
    }

    // The updater's clock; a test moves it.
    qint64 clock = kNow;
    QTemporaryDir profile;
    QStringList reports;
    ErrorReportSink previousSink;
    RecordingNotifier notifier;
    store::AppDatabase database{store::applicationOpenHooks()};
    core_control::CoreClient coreClient;
    PreferenceStore prefs{std::make_shared<PreferencesFile>(profile.filePath(QStringLiteral("prefs.json")), QJsonObject())};
    std::unique_ptr<StatusRunner> runner;
    ManualTimer* timer = nullptr;
    std::unique_ptr<SubscriptionUpdater> updater;
};

}  // namespace kaliro::nodes::testing
