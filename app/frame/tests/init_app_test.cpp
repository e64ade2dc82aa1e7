#include "app/core_control/config/core_config_builder.h"
#include "app/frame/startup/app_globals.h"
#include "app/frame/startup/app_main.h"
#include "app/frame/startup/init_app.h"
#include "app/frame/startup/shutdown_notice.h"
#include "app/frame/tests/failing_start_on_boot.h"
#include "app/frame/updates/auto_update_service.h"
#include "app/nodes/subscription_updater.h"

#include "app/base/app_directories.h"
#include "app/base/app_logger.h"
#include "app/base/preference_store.h"
#include "app/core_control/api_client/core_client.h"
#include "app/core_control/controller/core_controller.h"
#include "app/core_control/library/core_library_path.h"
#include "app/core_control/proxy_state/proxy_state_controller.h"
#include "app/core_control/runner/elvo_windows_impl.h"
#include "app/frame/backend/secret_session_store.h"
#include "app/routing/geo/geo_data_manager.h"
#include "app/secrets/memory_secret_store.h"
#include "app/store/init_database.h"
#include "app/store/tables.h"
#include "platform/embedding/channel_names.h"
#include "platform/embedding/queued_binary_messenger.h"
#include "platform/embedding/standard_message_codec.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace kaliro;
using namespace kaliro::frame;
using kaliro::frame::test_support::FailingStartOnBoot;
using kaliro::testenv::failureOf;
using kaliro::testenv::waitUntil;

namespace {

// A store of the current version with 200 groups, whose last page (a leaf of their
// table) is then overwritten.
void writeGroupsAndDamageTheLastPage(const QString& file)
{
    {
        store::OpenHooks hooks;
        hooks.databasePath = [file] { return file; };
        hooks.temporaryDirectory = [] { return QDir::tempPath(); };
        hooks.migrateSchema = [](sqlite3*, int) {};
        hooks.upgradeDropsSecrets = [](int) { return false; };
        hooks.insertDefaultData = [](sqlite3*) {};
        store::AppDatabase database(hooks);
        testenv::get(database.transaction([](store::Connection& c) {
            for (int i = 0; i < 200; ++i) {
                store::OutboundHandlerGroupsCompanion group;
                group.name = QStringLiteral("group %1 ").arg(i).repeated(20);
                c.insert(group);
            }
            return 0;
        }));
    }
    QFile damaged(file);
    ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
    damaged.seek(damaged.size() - 4096);
    damaged.write(QByteArray(4096, 'x'));
}

// Start-up in a temporary profile with the development core and recording host
// channels; the app-wide instances go with each test.
class InitAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        useProfile(profile);
        const QString bin = qEnvironmentVariable("KALIRO_BIN_DIR");
        core_control::setCoreLibraryBaseDirectory(bin);
        routing::setAssetsDirectoryOverride(QDir(bin).filePath(QStringLiteral("data/assets")));

        appLogger().setFilter(LogLevel::all);
        // Pool threads (the core client's start) may log after the test: the lines outlive it.
        appLogger().setSink([lines = lines](const LogEntry& entry) {
            std::lock_guard lock(lines->mutex);
            lines->texts << entry.message + (entry.error.isEmpty() ? QString() : u'|' + entry.error);
        });

        messenger = std::make_unique<embedding::QueuedBinaryMessenger>();
        messenger->setMessageHandler(embedding::channelName("kaliro.WindowsHostApi.isRunningAsAdmin"),
                                     [this](embedding::ChannelMessage, embedding::ChannelReply reply) {
                                         ++adminQuestions;
                                         reply(embedding::StandardMessageCodec().encodeMessage(embedding::ChannelList{false}));
                                     });
        // Lives for the process, as in the program.
        runner = core_control::ElvoWindowsImpl::registerInstance([] { return QtFuture::makeReadyFuture(false); });
        services = std::make_unique<AppServices>(*messenger, *runner);
    }

    void TearDown() override { endStartUp(); }

    static void useProfile(const QTemporaryDir& dir)
    {
        for (const char* place : {"config", "data", "cache"})
            QDir(dir.path()).mkpath(QLatin1String(place));
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CACHE_HOME", dir.filePath(QStringLiteral("cache")).toUtf8());
    }

    // The core client's start and the channel's first connection run on gRPC's threads.
    // The instances go once both are done: a channel torn down, or a process that
    // exits, during a TLS handshake has OpenSSL's state pulled from under that handshake.
    void endStartUp()
    {
        if (services && services->coreController()) {
            EXPECT_EQ(failureOf(coreClient().ready()), QString());
            // One call over the channel: its connection is made and idle when the instances go.
            const QFuture<zuel::api::DecodeResponse> call = coreClient().decode(QString());
            EXPECT_TRUE(waitUntil([&] { return call.isFinished(); }));
        }
        services.reset();
        testenv::drainEvents();
    }

    StartupEnvironment environment(std::shared_ptr<StartOnBoot> startOnBoot = createPlatformStartOnBoot())
    {
        StartupEnvironment env;
        env.window = &window;
        // 2.9 s pass between the first and the last reading.
        env.clock = [times = std::make_shared<std::deque<qint64>>(std::deque<qint64>{1000, 3900})] {
            const qint64 now = times->front();
            if (times->size() > 1)
                times->pop_front();
            return now;
        };
        env.startOnBoot = std::move(startOnBoot);
        env.backend = {QUrl(QStringLiteral("https://backend.test")), QStringLiteral("fake.public.key"), {}};
        env.backendEnvironment = BackendEnvironment::forProgram(QStringLiteral("Kaliro"));
        env.backendEnvironment.sessionStore = std::make_unique<SecretSessionStore>(std::make_shared<MemorySecretStore>());
        env.executablePath = QStringLiteral("/opt/kaliro/kaliro");
        return env;
    }
    static QString supportDirectoryOf(const QTemporaryDir& dir) { return dir.filePath(QStringLiteral("data/Kaliro/Kaliro")); }
    QString supportDirectory() const { return supportDirectoryOf(profile); }
    QStringList logs() const
    {
        std::lock_guard lock(lines->mutex);
        return lines->texts;
    }
    // The error lines of the start-up. The first update check runs on in the background
    // against the build's release feed, which nothing here serves: its failure may or
    // may not have come yet, and is not the start-up's.
    QStringList startupErrors() const
    {
        QStringList errors = logs().filter(QStringLiteral("Error"));
        errors.removeIf([](const QString& line) { return line.startsWith(QStringLiteral("Error checking for updates|")); });
        return errors;
    }
    qsizetype firstLine(const QString& start) const
    {
        const QStringList all = logs();
        for (qsizetype i = 0; i < all.size(); ++i)
            if (all[i].startsWith(start))
                return i;
        return -1;
    }

    QTemporaryDir profile;
    QWidget window;
    std::unique_ptr<embedding::QueuedBinaryMessenger> messenger;
    core_control::ElvoWindowsImpl* runner = nullptr;
    std::unique_ptr<AppServices> services;
    int adminQuestions = 0;
    struct Lines {
        std::mutex mutex;
        QStringList texts;
    };
    std::shared_ptr<Lines> lines = std::make_shared<Lines>();
};

}  // namespace

TEST_F(InitAppTest, RunsTheStepsInOrderAndSetsEveryInstanceOnce)
{
    ASSERT_EQ(failureOf(initApp(*services, environment())), QString());

    const char* const order[] = {
        "backend client initialized",        "log sharing enabled",       "appSupportDirectory: ",  "geoDataManager created",
        "subscriptionUpdater created",       "autoUpdateService created", "coreController created", "coreClient starting",
        "shutdown notice handler installed", "App start time: "};
    qsizetype previous = -1;
    for (const char* line : order) {
        SCOPED_TRACE(line);
        const qsizetype at = firstLine(QLatin1String(line));
        ASSERT_GT(at, previous);
        previous = at;
    }
    // The three concurrent steps all finish between the secure-storage step and the geo data manager.
    for (const char* line : {"Database initialized", "window initialized", "isRunningAsAdmin: false"}) {
        SCOPED_TRACE(line);
        EXPECT_GT(firstLine(QLatin1String(line)), firstLine(QStringLiteral("appSupportDirectory: ")));
        EXPECT_LT(firstLine(QLatin1String(line)), firstLine(QStringLiteral("geoDataManager created")));
    }
    EXPECT_EQ(logs().filter(QStringLiteral("App start time: ")), QStringList{QStringLiteral("App start time: 2s")});
    EXPECT_TRUE(startupErrors().isEmpty()) << logs().join(u'\n').toStdString();

    EXPECT_EQ(adminQuestions, 1);
    EXPECT_EQ(runningAsAdmin(), false);
    EXPECT_EQ(appSupportDirectory(), supportDirectory());
    EXPECT_TRUE(QFile::exists(QDir(supportDirectory()).filePath(QStringLiteral("zuel_database.sqlite"))));
    ASSERT_NE(backendClient(), nullptr);
    EXPECT_EQ(backendClient()->publicKey(), QStringLiteral("fake.public.key"));
    EXPECT_NE(secureStorageOptions(), nullptr);
    EXPECT_NE(preferenceStore(), nullptr);
    ASSERT_NE(geoDataManager(), nullptr);
    EXPECT_EQ(geoDataManager()->supportDirectory(), supportDirectory());
    EXPECT_NE(subscriptionUpdater(), nullptr);
    ASSERT_NE(autoUpdateService(), nullptr);
    EXPECT_EQ(autoUpdateService()->currentVersion(), QStringLiteral(KALIRO_VERSION));
    ASSERT_NE(core_control::coreController(), nullptr);
    EXPECT_EQ(core_control::coreConfigBuilder(), &coreConfigBuilder());
    EXPECT_EQ(failureOf(coreClient().ready()), QString());  // the development core's API server runs
    // Made on first use, over the controller the start-up installed.
    core_control::ProxyStateController& proxyState = services->proxyStateController();
    ASSERT_TRUE(waitUntil([&] { return proxyState.state().status != core_control::ZuelStatus::unknown; }));
    EXPECT_EQ(proxyState.state().status, core_control::coreController()->status());

    // Set once: a second instance, or a second start-up over the same instances, is an error.
    StartupEnvironment second = environment();
    EXPECT_THROW(services->setBackendClient(std::make_unique<BackendClient>(second.backend, std::move(second.backendEnvironment))),
                 std::logic_error);
    EXPECT_THROW(services->setRunningAsAdmin(true), std::logic_error);
    EXPECT_THROW(services->setCoreController(std::make_unique<core_control::CoreController>(
                     *core_control::ElvoWindowsPlatform::instance(), coreConfigBuilder(), *preferenceStore(), store::appDatabase(),
                     core_control::CoreControllerOptions{})),
                 std::logic_error);
    EXPECT_FALSE(failureOf(initApp(*services, environment())).isEmpty());
}

// One process, two start-ups one after the other, each in a profile and with a store
// file of its own: the globals follow the instances that live, and are empty between.
TEST_F(InitAppTest, TwoStartUpsInOneProcessEachUseTheirOwnStoreFile)
{
    ASSERT_EQ(failureOf(initApp(*services, environment())), QString());
    const QString firstDatabase = QDir(supportDirectory()).filePath(QStringLiteral("zuel_database.sqlite"));
    EXPECT_EQ(appSupportDirectory(), supportDirectory());
    preferenceStore()->setShareLog(false);
    endStartUp();

    EXPECT_EQ(preferenceStore(), nullptr);
    EXPECT_EQ(core_control::coreController(), nullptr);
    EXPECT_EQ(core_control::coreConfigBuilder(), nullptr);
    EXPECT_EQ(appSupportDirectory(), QString());
    EXPECT_FALSE(failureOf(store::appDatabase().select(store::Query<store::SubscriptionsTable>())).isEmpty());

    QTemporaryDir other;
    useProfile(other);
    services = std::make_unique<AppServices>(*messenger, *runner);
    ASSERT_EQ(failureOf(initApp(*services, environment())), QString());
    EXPECT_EQ(appSupportDirectory(), supportDirectoryOf(other));
    EXPECT_EQ(geoDataManager()->supportDirectory(), supportDirectoryOf(other));
    EXPECT_TRUE(QFile::exists(QDir(supportDirectoryOf(other)).filePath(QStringLiteral("zuel_database.sqlite"))));
    EXPECT_TRUE(QFile::exists(firstDatabase));
    // The second profile's preferences, not the first one's.
    EXPECT_TRUE(preferenceStore()->shareLog());
    EXPECT_EQ(adminQuestions, 2);
    EXPECT_EQ(failureOf(store::appDatabase().select(store::Query<store::SubscriptionsTable>())), QString());
    EXPECT_EQ(failureOf(coreClient().ready()), QString());
    EXPECT_TRUE(startupErrors().isEmpty()) << logs().join(u'\n').toStdString();
    endStartUp();
}

// Before the root view runs, the core controller alone takes note of the session's
// end; afterwards the root's exit answers, and the host waits for it.
TEST_F(InitAppTest, TheShutdownNoticeIsAnsweredByTheControllerThenByTheRootsExit)
{
    ASSERT_EQ(failureOf(initApp(*services, environment())), QString());
    const auto sendNotice = [&](std::optional<embedding::ChannelValue>& reply) {
        messenger->send(embedding::channelName("kaliro.MessageAppApi.notifyShutdown"), {},
                        [&](embedding::ChannelMessage message) { reply = embedding::StandardMessageCodec().decodeMessage(message); });
    };
    std::optional<embedding::ChannelValue> early;
    sendNotice(early);
    ASSERT_TRUE(waitUntil([&] { return early.has_value(); }));
    EXPECT_EQ(*early, embedding::ChannelValue(embedding::ChannelList{}));
    EXPECT_TRUE(core_control::coreController()->shutdownNoticed());

    struct HeldExit : core_control::ShutdownNoticeReceiver {
        QPromise<void> done;
        int notices = 0;
        QFuture<void> notifyShutdown() override
        {
            ++notices;
            done.start();
            return done.future();
        }
    } exit;
    services->shutdownNoticeHandler()->setReceiver(&exit);
    std::optional<embedding::ChannelValue> reply;
    sendNotice(reply);
    ASSERT_TRUE(waitUntil([&] { return exit.notices == 1; }));
    testenv::drainEvents();
    EXPECT_FALSE(reply.has_value());  // the exit's clean-up still runs
    exit.done.finish();
    ASSERT_TRUE(waitUntil([&] { return reply.has_value(); }));
    EXPECT_EQ(*reply, embedding::ChannelValue(embedding::ChannelList{}));
    services->shutdownNoticeHandler()->setReceiver(nullptr);
}

TEST_F(InitAppTest, AFailingStartOnBootFacilityIsLoggedAndStartUpGoesOn)
{
    ASSERT_EQ(failureOf(initApp(*services, environment(std::make_shared<FailingStartOnBoot>()))), QString());
    EXPECT_EQ(startupErrors(), QStringList{QStringLiteral("Error setting up launch at startup|no autostart here")});
    EXPECT_GT(firstLine(QStringLiteral("log sharing enabled")), firstLine(QStringLiteral("Error setting up launch at startup")));
}

// A store that cannot be used: the reason is shown and the program ends with 1. A file of
// a newer version is refused by the database step, so nothing after it is made; a damaged
// one by the check that follows the start-up's first read.
TEST_F(InitAppTest, AStoreThatCannotBeUsedEndsTheProgramWithItsReason)
{
    QDir().mkpath(supportDirectory());
    const QString file = QDir(supportDirectory()).filePath(QStringLiteral("zuel_database.sqlite"));
    struct Case {
        const char* name;
        std::function<void()> prepare;
        const char* reason;
        bool rootRuns;
    };
    const std::vector<Case> cases{
        {"a newer version",
         [&] {
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
             ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version = 7", nullptr, nullptr, nullptr), SQLITE_OK);
             sqlite3_close(db);
         },
         "newer version", false},
        {"a damaged page",
         [&] {
             QFile::remove(file);
             writeGroupsAndDamageTheLastPage(file);
         },
         "is damaged", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        QStringList shown;
        std::optional<int> exitCode;
        bool rootRun = false;
        MainHooks hooks;
        hooks.runRootApp = [&] { rootRun = true; };
        hooks.showFatalError = [&](const QString& reason) { shown << reason; };
        hooks.exitProgram = [&](int code) { exitCode = code; };
        const QFuture<void> done = frame::main(*services, environment(), hooks);
        ASSERT_TRUE(waitUntil([&] { return done.isFinished(); }));

        EXPECT_EQ(exitCode, 1);
        EXPECT_EQ(rootRun, c.rootRuns);
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].contains(QLatin1String(c.reason))) << shown[0].toStdString();
        EXPECT_EQ(logs().filter(QStringLiteral("Start-up failed")).size(), 1);
        EXPECT_TRUE(startupFailureText(shown[0]).startsWith(QStringLiteral("Kaliro could not start: ")));
        if (!c.rootRuns) {
            EXPECT_EQ(firstLine(QStringLiteral("geoDataManager created")), -1);
            EXPECT_EQ(geoDataManager(), nullptr);
            EXPECT_EQ(core_control::coreController(), nullptr);
        }
        endStartUp();
        {
            std::lock_guard lock(lines->mutex);
            lines->texts.clear();
        }
        services = std::make_unique<AppServices>(*messenger, *runner);
    }
}

TEST_F(InitAppTest, AnUnansweredAdminCheckFailsTheStartUp)
{
    messenger->setMessageHandler(embedding::channelName("kaliro.WindowsHostApi.isRunningAsAdmin"), {});
    const QString failure = failureOf(initApp(*services, environment()));
    EXPECT_TRUE(failure.contains(QStringLiteral("Unable to establish connection on channel"))) << failure.toStdString();
    EXPECT_EQ(runningAsAdmin(), std::nullopt);
    EXPECT_EQ(geoDataManager(), nullptr);
}
