/*
 * Builds a controller whose outside effects end up in containers and counters that tests can read.
 * The fixture's constructor sets up the store, the runner and the log and report sinks;
 * makeController() and makeProxyState() add the upper layers on demand; the destructor stops the
 * core and takes the layers down from the top. Core calls are read from the development core's
 * records, host requests from the channel handlers, and a restart pause ends when a test fires the
 * timer.
 */
#pragma once

// A core controller over the real pieces: the development core run by the core
// runner in this process, the configuration builder, a real store file, and
// recording host and system-proxy channel handlers.

#include "app/core_control/config/tests/config_test_fixture.h"
#include "app/core_control/channels/host_channel_clients.h"
#include "app/core_control/controller/controller_links.h"
#include "app/core_control/controller/controller_parts.h"
#include "app/base/single_shot_timer.h"
#include "app/core_control/proxy_state/proxy_state_controller.h"
#include "app/core_control/runner/elvo_windows_impl.h"
#include "app/core_control/paths/system_facts.h"
#include "app/core_control/channels/system_proxy.h"
#include "app/base/app_logger.h"
#include "app/base/report_error.h"
#include "platform/core_library/testing/dev_core_handle.h"
#include "platform/embedding/channel_names.h"
#include "platform/embedding/queued_binary_messenger.h"
#include "tests/support/test_wait.h"

#include <QDir>
#include <QFile>

#include <map>

namespace kaliro::core_control::testing {

using embedding::ChannelList;
using embedding::ChannelValue;
using testenv::failureOf;

// The native sides of the host and system-proxy channels: every request kept, each
// channel answering success unless told to fail.
class RecordingHost {
public:
    static constexpr const char* kSetProxy = "system_proxy.SystemProxyHostApi.setSystemProxy";
    static constexpr const char* kRemoveProxy = "system_proxy.SystemProxyHostApi.removeSystemProxy";
    static constexpr const char* kDisableDns = "kaliro.WindowsHostApi.disableDNS";
    static constexpr const char* kUndoDisableDns = "kaliro.WindowsHostApi.undoDisableDNS";

    explicit RecordingHost(embedding::BinaryMessenger& messenger) : m_messenger(messenger)
    {
        for (const char* name : {kSetProxy, kRemoveProxy, kDisableDns, kUndoDisableDns}) {
            const std::string channel = name;
            m_messenger.setMessageHandler(embedding::channelName(channel), [this, channel](embedding::ChannelMessage message,
                                                                                           embedding::ChannelReply reply) {
                const embedding::StandardMessageCodec codec(SystemProxyCodecSerializer::instance());
                // Recorded before the failure is looked up, so a refused request counts as well.
                requests[channel].push_back(codec.decodeMessage(message));
                const auto failure = failures.find(channel);
                // Looked up per request, so a test can add or remove a failure between two calls.
                // A reply list of three (code, message, details) is an error, a list holding one
                // null is success without a result.
                if (failure != failures.end())
                    reply(codec.encodeMessage(ChannelList{failure->second, "refused by the test", ChannelValue()}));
                else
                    reply(codec.encodeMessage(ChannelList{ChannelValue()}));
            });
        }
    }
    ~RecordingHost()
    {
        // The handlers capture `this`, so empty ones take their place before the maps are
        // destroyed; the messenger has to outlive this object.
        for (const char* name : {kSetProxy, kRemoveProxy, kDisableDns, kUndoDisableDns})
            m_messenger.setMessageHandler(embedding::channelName(name), {});
    }

    std::size_t count(const char* channel) const
    {
        const auto it = requests.find(channel);
        return it == requests.end() ? 0 : it->second.size();
    }
    // The settings of the last setSystemProxy request.
    std::optional<SystemProxySettings> lastProxySettings() const
    {
        const auto it = requests.find(kSetProxy);
        if (it == requests.end() || it->second.empty())
            return std::nullopt;
        // The request is a list with the settings as its one element, wrapped in a custom value.
        // Any other shape gives nullopt, the same as no request at all; count(kSetProxy) tells the
        // two apart.
        const auto* list = it->second.back().getIf<ChannelList>();
        if (!list || list->size() != 1)
            return std::nullopt;
        const auto* custom = (*list)[0].getIf<std::shared_ptr<const embedding::CustomChannelValue>>();
        const auto* value = custom ? dynamic_cast<const SystemProxySettingsValue*>(custom->get()) : nullptr;
        return value ? std::optional(value->settings()) : std::nullopt;
    }

    // Keyed by the constants above, not by the result of channelName(); each list is in order of
    // arrival.
    std::map<std::string, std::vector<ChannelValue>> requests;
    std::map<std::string, std::string> failures;  // channel -> error code

private:
    embedding::BinaryMessenger& m_messenger;
};

// Real loopback ports: the development core binds the ports it is given.
class ControllerEnvironment : public TestEnvironment {
public:
    using TestEnvironment::TestEnvironment;
    // The qualifier is needed: a plain freeLoopbackPort() would find this method first and call
    // itself without end.
    int freeLoopbackPort() override { return core_control::freeLoopbackPort(); }
};

// The always-on restart's timer, fired by the test: every pause it was started with is kept.
class ManualRestartTimer : public SingleShotTimer {
public:
    void setOnTimeout(std::function<void()> onTimeout) override { m_onTimeout = std::move(onTimeout); }
    void start(std::chrono::milliseconds pause) override
    {
        pauses.push_back(pause);
        m_active = true;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    // The pause has passed.
    void fire()
    {
        // On a stopped timer this fails the test and returns, so the callback does not run.
        ASSERT_TRUE(m_active);
        // Cleared before the callback, which may call start() again: clearing it afterwards would
        // mark the new pause as stopped.
        m_active = false;
        m_onTimeout();
    }

    std::vector<std::chrono::milliseconds> pauses;

private:
    std::function<void()> m_onTimeout;
    bool m_active = false;
};

class RecordingNodeList : public NodeReloadTarget {
public:
    void reloadNode(qint64 id) override { reloaded.push_back(id); }
    std::vector<qint64> reloaded;
};

class RecordingSubscriptionUpdater : public SubscriptionUpdaterLink {
public:
    void notifyUpdated() override { ++notices; }
    StreamSubscription listenForHandlerChanges(QObject* context, std::function<void()> onChange) override
    {
        return changes.subscribe(context, [onChange](const int&) { onChange(); });
    }
    int notices = 0;
    ReplayStream<int> changes;
};

class CoreControllerTest : public ::testing::Test {
protected:
    CoreControllerTest()
        : environment(m_dir.filePath(QStringLiteral("support"))),
          reader(std::make_shared<InMemoryStoreReader>(environment.simplifiedGeositeFilePath(),
                                                       environment.simplifiedGeoipFilePath())),
          prefs(std::make_shared<PreferencesFile>(m_dir.filePath(QStringLiteral("preferences.json")), QJsonObject{})),
          builder(reader, prefs, environment, wintun),
          host(messenger),
          hostApi(messenger)
    {
        QDir().mkpath(environment.supportDirectory());
        environment.writeStaticGeo();
        // The core's records outlive a test, so counts left by an earlier one would add to this
        // one's.
        devCore.reset();
        SystemProxy::install(messenger);
        m_previousSink = setErrorReportSink([this](const QString& tag, const QString& error) { reports.push_back({tag, error}); });
        m_previousLogSink = appLogger().setSink([this](const LogEntry& entry) {
            std::lock_guard lock(m_logMutex);
            logs.push_back(entry);
        });
        m_previousFilter = appLogger().filter();
        // All levels pass, because tests look for debug entries too, such as the label logged for
        // a changed set table.
        appLogger().setFilter(LogLevel::all);

        store::OpenHooks hooks;
        hooks.databasePath = [path = m_dir.filePath(QStringLiteral("zuel_database.sqlite"))] { return path; };
        hooks.temporaryDirectory = [path = m_dir.path()] { return path; };
        hooks.migrateSchema = [](sqlite3*, int) {};
        hooks.upgradeDropsSecrets = [](int) { return false; };
        hooks.insertDefaultData = [](sqlite3*) {};  // the configuration reads its own rows
        database = std::make_unique<store::AppDatabase>(std::move(hooks));

        runner = std::make_unique<ElvoWindowsImpl>(std::make_shared<CoreLibraryBindings>(devCore.resolver()),
                                                   [] { return QtFuture::makeReadyFuture(true); });
        runner->pollOnce();
    }

    ~CoreControllerTest() override
    {
        if (controller) {
            // Exiting is set before the stop, so that no always-on restart brings the core back
            // while the fixture is taken down.
            controller->setExiting();
            if (runner->status() != ElvoStatus::disconnected)
                testenv::waitFor(controller->stop());
        }
        // Users go before what they use: the proxy state reaches the controller through
        // `coreControl`, and the controller holds a reference to the runner.
        proxyState.reset();
        controller.reset();
        runner.reset();
        // The development core is one library for the whole test process: a run still
        // closing would reach the next test's new controller.
        testenv::waitUntil([this] { return devCore.userLogSwitches() == -1; }, 30s);
        // Restored after the shutdown, so that what it logs and reports still lands in this
        // fixture. Both sinks capture `this` and must not stay installed beyond it.
        appLogger().setFilter(m_previousFilter);
        appLogger().setSink(m_previousLogSink);
        setErrorReportSink(m_previousSink);
    }

    CoreController& makeController()
    {
        // The lambdas read the fixture's members at each call, so a test may change `elevated` or
        // `usabilityReply` while the controller lives. `interfaceIndex` is copied here instead and
        // has to be set before this call.
        CoreControllerOptions options;
        options.hostApi = &hostApi;
        options.interfaceIndex = interfaceIndex;
        options.runningAsAdmin = [this] { return elevated; };
        options.configFilePath = [this] { return storedConfigPath(); };
        options.handlerUsable = [this](const zuel::api::HandlerUsableRequest& request) {
            usabilityRequests.push_back(request);
            return QtFuture::makeReadyFuture(usabilityReply);
        };
        options.subscriptionUpdater = &updater;
        // With these values repeated failed starts pause for 200, 400, 800 and again 800 ms. The
        // pauses go to the manual timer, so a test checks the numbers without waiting for them.
        options.restartPause = 200ms;
        options.restartPauseLimit = 800ms;
        options.restartTimer = &restartTimer;
        // The new controller is built before the assignment destroys an earlier one, and for that
        // moment both would use the same runner and timer. A test that makes several resets
        // `controller` in between.
        controller = std::make_unique<CoreController>(*runner, builder, prefs, *database, std::move(options));
        controller->attachNodeList(&nodeList);
        return *controller;
    }

    ProxyStateController& makeProxyState()
    {
        // A controller the test made beforehand is kept, along with the options it was given.
        if (!controller)
            makeController();
        coreControl = std::make_unique<CoreControllerControl>(*controller);
        stateStore = std::make_unique<DatabaseProxyStateStore>(*database, reader);
        proxyState = std::make_unique<ProxyStateController>(prefs, *coreControl, *stateStore);
        return *proxyState;
    }

    QString storedConfigPath() const { return QDir(environment.supportDirectory()).filePath(QStringLiteral("config")); }
    QByteArray storedConfig() const
    {
        QFile file(storedConfigPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The last request the development core recorded for a ClientService method.
    template <typename Message>
    Message lastRequest(const std::string& method)
    {
        Message message;
        message.ParseFromString(devCore.lastRequest("ClientService." + method));
        return message;
    }
    // Takes the full name, unlike lastRequest(), which adds the prefix:
    // calls("ClientService.ChangeRoutingMode") counts the requests whose last one is
    // lastRequest("ChangeRoutingMode"). Starting and stopping are plain "Start" and "Stop".
    int calls(const std::string& method) { return devCore.callCount(method); }

    bool waitForStatus(ZuelStatus status, std::chrono::milliseconds timeout = 10s)
    {
        return testenv::waitUntil([&] { return controller->status() == status; }, timeout);
    }
    // Waits until the event stream is open at the core: a harmless event reaches it.
    bool waitForEventStream()
    {
        // Touching the mutable accessor is enough to select this event, with its tags left empty.
        // It is sent anew at each check until a stream takes it, and handlerInUseStream() may then
        // carry an entry without tags, so tests compare the tags they sent themselves.
        zuel::clientgrpc::CommunicateMessage probe;
        probe.mutable_handlerbeingused();
        if (testenv::waitUntil([&] { return devCore.emitCommunicate(probe.SerializeAsString()) >= 1; }))
            return true;
        std::cerr << "communicate calls " << devCore.callCount("ClientService.Communicate") << " open "
                  << CoreControllerTestAccess::communicateOpen(*controller) << " status " << zuelStatusText(controller->status()).toStdString() << "\n";
        std::lock_guard lock(m_logMutex);
        for (const LogEntry& entry : logs)
            std::cerr << "log: " << entry.message.toStdString() << " " << entry.error.toStdString() << "\n";
        return false;
    }
    bool logged(const QString& message)
    {
        std::lock_guard lock(m_logMutex);
        return std::any_of(logs.begin(), logs.end(), [&](const LogEntry& e) { return e.message == message; });
    }
    QStringList reportTags() const
    {
        QStringList tags;
        for (const auto& report : reports)
            tags << report.first;
        return tags;
    }

    // Declaration order matters from here on: members are built in this order and destroyed in
    // reverse. The directory comes first so that it is removed after the database inside it is
    // closed; `builder` follows the reader, preferences, environment and wintun it is given, and
    // `host` and `hostApi` follow `messenger`.
    QTemporaryDir m_dir;
    devcore::testing::DevCoreHandle devCore;
    ControllerEnvironment environment;
    std::shared_ptr<InMemoryStoreReader> reader;
    PreferenceStore prefs;
    FakeWintun wintun;
    RecordingNotifier notifier;
    CoreConfigBuilder builder;
    embedding::QueuedBinaryMessenger messenger;
    RecordingHost host;
    WindowsHostApi hostApi;
    std::unique_ptr<store::AppDatabase> database;
    std::unique_ptr<ElvoWindowsImpl> runner;
    bool elevated = true;
    // The network interfaces as the DNS-leak guard sees them; empty: the system's.
    std::function<int(const QString&)> interfaceIndex = [](const QString& name) { return name == QStringLiteral("zueltun") ? 7 : 0; };
    std::vector<zuel::api::HandlerUsableRequest> usabilityRequests;
    zuel::api::HandlerUsableResponse usabilityReply;
    RecordingNodeList nodeList;
    RecordingSubscriptionUpdater updater;
    ManualRestartTimer restartTimer;
    std::unique_ptr<CoreController> controller;
    std::unique_ptr<CoreControllerControl> coreControl;
    std::unique_ptr<DatabaseProxyStateStore> stateStore;
    std::unique_ptr<ProxyStateController> proxyState;
    std::vector<std::pair<QString, QString>> reports;
    std::vector<LogEntry> logs;

private:
    std::mutex m_logMutex;
    ErrorReportSink m_previousSink;
    AppLogger::Sink m_previousLogSink;
    LogLevel m_previousFilter = LogLevel::off;
};

// A controller whose core was connected through the proxy state, with the
// development core's records cleared.
class LiveChangesTest : public CoreControllerTest {
protected:
    void connect()
    {
        ProxyStateController& state = makeProxyState();
        // The status begins as unknown; waiting for the runner's first report makes the connect
        // event meet a core known to be stopped.
        ASSERT_TRUE(waitForStatus(ZuelStatus::disconnected));
        state.add(ConnectEvent{});
        ASSERT_TRUE(waitForStatus(ZuelStatus::connected));
        // The connect's own Start is forgotten here, so a later calls("Start") of 1 means one
        // further start.
        devCore.reset();  // count only what follows
    }
    // Lets every pending reply and continuation run.
    void settle() { testenv::waitUntil([] { return false; }, 300ms); }
};

}  // namespace kaliro::core_control::testing
