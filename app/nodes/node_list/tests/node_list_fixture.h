/*
 * Sets up a node list controller for tests on a real database and a real preferences file, with
 * doubles that record what the core is told and let a test play the core's or the updater's
 * messages by hand. The fixture owns the doubles and files, and the controller borrows them, so it
 * is freed before the preferences are. The database stays open for the whole test, while start()
 * closes and reopens the preferences, so a new controller sees what the last one saved. Timers
 * fire only when a test says so.
 */
#pragma once

#include "app/base/app_directories.h"
#include "app/base/futures.h"
#include "app/base/recording_notifier.h"
#include "app/core_control/api_client/core_client.h"
#include "app/nodes/node_list/node_list_controller.h"
#include "app/nodes/node_list/node_labels.h"
#include "app/store/migrations/default_data.h"
#include "app/store/tests/store_fixture.h"
#include "tests/support/manual_timer.h"

#include "zuel/clientgrpc.pb.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kaliro::nodes::testing {

using testenv::get;

// The core controller as the list sees it: records what it is told.
class RecordingCore : public NodeListCore {
public:
    // Like the other calls here it returns a finished future, so no test has to wait for a core.
    // It counts calls, however many nodes changed.
    QFuture<void> notifyHandlerChange() override
    {
        ++notices;
        return doneFuture();
    }
    const ReplayStream<zuel::clientgrpc::HandlerBeingUsed>& handlerInUseStream() const override { return inUse; }
    QFuture<void> useRandomProxyBalancer() override
    {
        ++randomBalancers;
        return doneFuture();
    }
    bool coreConnected() override
    {
        // Counted whatever the answer, so a test can see that the status was asked for while
        // connected is false.
        ++statusPolls;
        return connected;
    }
    QFuture<int> rttTestThroughCore(const QString& address, quint32 port) override
    {
        coreRtts << QStringLiteral("%1:%2").arg(address).arg(port);
        return QtFuture::makeReadyFuture(coreRttPing);
    }
    QFuture<void> reportHandlerSpeed(const QString& tag, int down) override
    {
        // Kept in call order as tag=down: a speed of 500 for tag x reads "x=500".
        speedReports << QStringLiteral("%1=%2").arg(tag).arg(down);
        return doneFuture();
    }
    QFuture<StoredNode> testHandlerUsability(const store::OutboundHandler& node) override
    {
        ++usabilityTests;
        // The outer future is ready at once and the inner one is the result. A test can set
        // usability to return an inner future it finishes later; without it the result is ready
        // and empty.
        return QtFuture::makeReadyFuture(usability ? usability(node) : QtFuture::makeReadyFuture(std::optional<store::OutboundHandler>()));
    }
    void attachNodeList(core_control::NodeReloadTarget* list) override { attached = list; }
    // Ignores a list other than the attached one, so a late detach by an old controller cannot
    // remove its successor.
    void detachNodeList(core_control::NodeReloadTarget* list) override
    {
        if (attached == list)
            attached = nullptr;
    }

    int notices = 0;
    int randomBalancers = 0;
    bool connected = false;
    int statusPolls = 0;
    int coreRttPing = 0;
    QStringList coreRtts;
    QStringList speedReports;
    int usabilityTests = 0;
    // The core controller's usability test; none: every test fails.
    std::function<QFuture<std::optional<store::OutboundHandler>>(const store::OutboundHandler&)> usability;
    core_control::NodeReloadTarget* attached = nullptr;
    ReplayStream<zuel::clientgrpc::HandlerBeingUsed> inUse;
};

class FakeUpdater : public core_control::SubscriptionUpdaterLink {
public:
    void notifyUpdated() override {}
    StreamSubscription listenForHandlerChanges(QObject* context, std::function<void()> onChange) override
    {
        // Listeners learn only that something changed; the published number is dropped.
        return refreshes.subscribe(context, [onChange](const int&) { onChange(); });
    }
    // Counts up so that no two refreshes carry the same value: 1, then 2.
    void refreshed() { refreshes.publish(++count); }

    int count = 0;
    ReplayStream<int> refreshes;
};

// A geo source whose download fails at once.
class FailingGeoDownload : public core_control::GeoDataDownloader {
public:
    bool hasDownloadSource() const override { return source; }
    Task<void> downloadAndProcessGeo() override
    {
        ++calls;
        // The failed task is tied to the application object, so one must exist when this is
        // called.
        return Task<void>::failed(QCoreApplication::instance(), QStringLiteral("no geo source"));
    }
    bool source = true;
    int calls = 0;
};

using testenv::ManualTimer;

// Builds a row that is not stored yet; the store gives it its id on insert. Tests pass ok as -1
// for a failed node, 0 for an untested one and 1 for a usable one.
inline store::OutboundHandler node(const char* tag, qint64 ok = 0, qint64 ping = 0, double speed = 0, bool selected = false)
{
    store::HandlerConfig config;
    config.mutable_outbound()->set_tag(tag);
    config.mutable_outbound()->set_address("127.0.0.1");
    config.mutable_outbound()->set_port(443);
    store::OutboundHandler row(config);
    row.ok = ok;
    row.ping = ping;
    row.speed = speed;
    row.selected = selected;
    return row;
}

// Keeps order and duplicates, so comparing the result checks both.
inline QStringList names(const NodeRows& rows)
{
    QStringList out;
    for (const NodeRow& r : rows)
        out << nodeName(*r);
    return out;
}

// A real store file with the default rows and a real preferences file, both in a
// temporary directory, which a second controller can open again.
class NodeListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        setAppSupportDirectory(m_dir.path());
        openPreferences();
    }
    void TearDown() override
    {
        // Users go before what they use: the controller refers to the preference store, which
        // shares the file.
        m_controller.reset();
        m_prefs.reset();
        m_prefsFile.reset();
    }

    store::AppDatabase& db()
    {
        // Opened at first use and then kept, so each controller of a test works on the same open
        // database.
        if (!m_db) {
            store::OpenHooks h = store::testing::testOpenHooks(m_dir.filePath(QStringLiteral("zuel_database.sqlite")));
            h.insertDefaultData = [](sqlite3* handle) { store::insertDefaultData(handle); };
            m_db = std::make_unique<store::AppDatabase>(h);
        }
        return *m_db;
    }
    store::OutboundHandlerDao dao() { return store::OutboundHandlerDao(db()); }
    PreferenceStore& prefs() { return *m_prefs; }

    // A new controller on the same files (the preferences written and read again).
    NodeListController& start()
    {
        m_controller.reset();
        m_prefs.reset();
        // Written out before the file is read again; otherwise a setting still in memory would be
        // missing at the next start.
        if (m_prefsFile)
            m_prefsFile->flush();
        m_prefsFile.reset();
        openPreferences();
        m_controller = std::make_unique<NodeListController>(dao(), core, client, updater, *m_prefs, &timer, &tick);
        return *m_controller;
    }
    // Tests read the nodes right after this returns, so the rows must be in the state by the time
    // the groups are.
    NodeListController& loaded()
    {
        NodeListController& c = start();
        c.add(LoadNodeListEvent{});
        // The default rows hold the group "default": the group watch has delivered.
        EXPECT_TRUE(waitFor([this] { return !state().groups.isEmpty(); }));
        return c;
    }
    // Refers into the current controller, so the reference must not be kept across start().
    const NodeListState& state() const { return m_controller->state(); }
    NodeListController& controller() { return *m_controller; }
    bool waitFor(const std::function<bool()>& done) { return testenv::waitUntil(done); }

    // With the default query this covers all stored nodes, so its size is their number.
    QList<qint64> storedIds(store::NodeQuery query = {})
    {
        QList<qint64> ids;
        for (const store::OutboundHandler& n : get(dao().queryNodes(query)))
            ids << n.id;
        return ids;
    }
    NodeRow row(const char* name) const
    {
        for (const NodeRow& r : state().nodes)
            if (nodeName(*r) == QLatin1String(name))
                return r;
        // Fails the test without leaving the function, and the empty row returned keeps a caller's
        // -> from following a null pointer.
        ADD_FAILURE() << "no row " << name;
        return makeRow(store::OutboundHandler());
    }

    // The doubles are declared ahead of m_controller, so they outlive it even without TearDown().
    RecordingCore core;
    // Not started here: the node tests start it against the development core.
    FailingGeoDownload geo;
    core_control::CoreClient client{nullptr, &geo};
    FakeUpdater updater;
    ManualTimer timer;
    ManualTimer tick;
    RecordingNotifier notifier;

private:
    void openPreferences()
    {
        const QString path = m_dir.filePath(QStringLiteral("preferences.json"));
        m_prefsFile = std::make_shared<PreferencesFile>(path, PreferencesFile::readValues(path));
        m_prefs = std::make_unique<PreferenceStore>(m_prefsFile);
    }

    // Declared first and so destroyed last: the directory is removed after the database and the
    // preferences in it are closed.
    QTemporaryDir m_dir;
    std::unique_ptr<store::AppDatabase> m_db;
    std::shared_ptr<PreferencesFile> m_prefsFile;
    std::unique_ptr<PreferenceStore> m_prefs;
    std::unique_ptr<NodeListController> m_controller;
};

}  // namespace kaliro::nodes::testing
