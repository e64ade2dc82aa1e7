/*
 * Checks the preference store against a real file in a temporary directory. A loader reads the
 * file in the background and hands out a shared PreferencesFile, over which a PreferenceStore
 * offers typed getters and setters. Changes are visible in memory at once and reach the disk
 * later, on a flush or when the file object is destroyed. The tests therefore flush, or wait,
 * before they look at the stored JSON. Several of them write the file by hand first, to see how
 * unexpected content is read.
 */
#include "app/base/app_logger.h"
#include "app/base/preference_store.h"
#include "tests/support/log_recorder.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

using namespace kaliro;

namespace {

using testenv::LogRecorder;

// Gives each test its own empty directory, so no stored value carries over from one test to the
// next.
class PreferenceStoreTest : public ::testing::Test {
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("preferences.json")); }

    // Uses a fresh loader for each call, so the content is read from disk again and not taken from
    // an earlier load. The wait is an EXPECT because gtest's ASSERT macros cannot be used in a
    // function that returns a value.
    std::shared_ptr<PreferencesFile> load()
    {
        PreferencesLoader loader(path());
        auto future = loader.obtain();
        EXPECT_TRUE(testenv::waitFor(future));
        return future.result();
    }

    // Replaces the whole content, since opening with WriteOnly truncates. The bytes are on disk
    // when this returns, because the QFile closes as it leaves scope.
    void writeRaw(const QByteArray& bytes)
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Reads the disk and not the store, so pending changes do not show. Text that does not parse
    // gives an empty object, in which a lookup finds an undefined value.
    QJsonObject storedObject()
    {
        QFile file(path());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    QTemporaryDir m_dir;
};

TEST_F(PreferenceStoreTest, FreshInstallationGivesDefaultsAndStoresNothing)
{
    auto file = load();
    PreferenceStore prefs(file);
    EXPECT_EQ(prefs.inboundMode(), InboundMode::tun);
    EXPECT_TRUE(prefs.fakeDns());
    EXPECT_EQ(prefs.proxySelectorMode(), ProxySelectorMode::manual);
    EXPECT_EQ(prefs.proxySelectorManualMode(), ProxySelectorManualNodeSelectionMode::single);
    EXPECT_EQ(prefs.proxySelectorManualMultipleBalanceStrategy(), BalanceStrategy::MEMORY);
    EXPECT_TRUE(prefs.proxySelectorManualLandHandlers().isEmpty());
    EXPECT_EQ(prefs.proxyShareListenAddress(), "0.0.0.0");
    EXPECT_EQ(prefs.proxyShareListenPort(), 1080);
    EXPECT_EQ(prefs.socksUdpAccociateAddress(), "");
    EXPECT_EQ(prefs.sniffPreference(), SniffPreference::whenNoDomain);
    EXPECT_EQ(prefs.tun46Setting(), Tun46Setting::DYNAMIC);
    EXPECT_TRUE(prefs.rejectQuicHysteria());
    EXPECT_EQ(prefs.httpPort(), 10801);
    EXPECT_EQ(prefs.socksPort(), 10800);
    EXPECT_EQ(prefs.pingMode(), PingMode::Real);
    EXPECT_EQ(prefs.themeMode(), ThemeMode::system);
    EXPECT_TRUE(prefs.autoUpdate());
    EXPECT_EQ(prefs.updateInterval(), 300);
    EXPECT_TRUE(prefs.shareLog());
    EXPECT_EQ(prefs.windowWidth(), 800.0);
    EXPECT_EQ(prefs.windowHeight(), 600.0);
    EXPECT_TRUE(prefs.smScreenShowActive());
    EXPECT_FALSE(prefs.smScreenShowLatency());
    // False means not set here: a preference such as the language or the sort has no default and
    // leaves the choice to the caller.
    EXPECT_FALSE(prefs.language());
    EXPECT_FALSE(prefs.windowX());
    EXPECT_FALSE(prefs.lastUpdateCheckTime());
    EXPECT_FALSE(prefs.lastGeoUpdate());
    EXPECT_FALSE(prefs.nodeListSort());
    // The routing mode does have a default, although neither of its two keys is stored.
    EXPECT_EQ(prefs.routingMode(), RoutingMode(DefaultRouteMode::black));
    // Without the flush, a write still waiting for its delay could be missed by the check below.
    file->flush();
    EXPECT_FALSE(QFile::exists(path())) << "reading defaults must not write them back";
}

TEST_F(PreferenceStoreTest, ValuesSurviveAReload)
{
    // The odd 123 milliseconds would be lost if the time were stored in whole seconds.
    const QDateTime geoUpdate = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123);
    {
        // The scope ends both the store and its file, so the second store below can get its values
        // only from the disk.
        auto file = load();
        PreferenceStore prefs(file);
        prefs.setInboundMode(InboundMode::wfp);
        prefs.setTun46Setting(Tun46Setting::FOUR_ONLY);
        prefs.setProxySelectorManualMultipleBalanceStrategy(BalanceStrategy::RANDOM);
        prefs.setFakeDns(false);
        prefs.setHttpPort(20000);
        prefs.setSocksUdpAccociateAddress(QStringLiteral("192.168.1.2"));
        prefs.setWindowWidth(1024.5);
        prefs.setWindowX(-20);
        prefs.setLastUpdateCheckTime(1'700'000'000'000'123);
        prefs.setLanguage(Language::chinese);
        prefs.setNodeGroup(QStringLiteral("组一"));
        prefs.setProxySelectorManualLandHandlers({3, 17});
        prefs.setNodeListSort(NodeListSort{Col::ping, 1});
        prefs.setLastGeoUpdate(geoUpdate);
        prefs.setRoutingMode(QStringLiteral("Work"));
        EXPECT_EQ(prefs.httpPort(), 20000) << "a setter is visible at once";
        file->flush();
    }
    const QJsonObject stored = storedObject();
    // Because positions are stored, reordering or inserting enumerators would change the meaning
    // of files that already exist.
    EXPECT_EQ(stored.value("inboundMode"), 2) << "enumerations by position";
    EXPECT_EQ(stored.value("tun46Setting"), 0);
    EXPECT_EQ(stored.value("language"), 0) << "zh is position 0";
    // The identifiers are stored as decimal strings, 3 as "3", and not as JSON numbers. The reader
    // expects that form and refuses a plain number in the list.
    EXPECT_EQ(stored.value("proxySelectorManualLandHandlers"), QJsonArray({"3", "17"}));
    EXPECT_EQ(stored.value("lastGeoUpdate").toInteger(), 1'700'000'000'123);
    // A named routing mode is stored under the custom key, so the key for the standard modes must
    // be absent.
    EXPECT_FALSE(stored.contains("stdRoutingMode"));

    PreferenceStore prefs(load());
    EXPECT_EQ(prefs.inboundMode(), InboundMode::wfp);
    EXPECT_EQ(prefs.tun46Setting(), Tun46Setting::FOUR_ONLY);
    EXPECT_EQ(prefs.proxySelectorManualMultipleBalanceStrategy(), BalanceStrategy::RANDOM);
    EXPECT_FALSE(prefs.fakeDns());
    EXPECT_EQ(prefs.httpPort(), 20000);
    EXPECT_EQ(prefs.socksUdpAccociateAddress(), "192.168.1.2");
    EXPECT_EQ(prefs.windowWidth(), 1024.5);
    EXPECT_EQ(prefs.windowX(), -20.0);
    EXPECT_EQ(prefs.lastUpdateCheckTime(), 1'700'000'000'000'123) << "64-bit integers stay exact";
    EXPECT_EQ(prefs.language(), Language::chinese);
    EXPECT_EQ(prefs.nodeGroup(), QStringLiteral("组一"));
    EXPECT_EQ(prefs.proxySelectorManualLandHandlers(), (QList<qint64>{3, 17}));
    EXPECT_EQ(prefs.nodeListSort(), (NodeListSort{Col::ping, 1}));
    EXPECT_EQ(prefs.lastGeoUpdate(), geoUpdate);
    EXPECT_EQ(prefs.routingMode(), RoutingMode(QStringLiteral("Work")));
}

TEST_F(PreferenceStoreTest, NoneRemovesAKeyAndRoutingModeKeepsOneKey)
{
    auto file = load();
    PreferenceStore prefs(file);
    prefs.setLanguage(Language::english);
    // Setting nullopt takes the key out of the file object and does not leave a null behind.
    prefs.setLanguage(std::nullopt);
    EXPECT_FALSE(file->contains("language"));

    // After setRoutingMode only the key of the given kind holds a value: Work leaves no standard
    // mode, and white then clears Work.
    prefs.setRoutingMode(QStringLiteral("Work"));
    EXPECT_FALSE(prefs.stdRoutingMode());
    prefs.setRoutingMode(DefaultRouteMode::white);
    EXPECT_EQ(prefs.routingMode(), RoutingMode(DefaultRouteMode::white));
    EXPECT_FALSE(prefs.customRoutingMode());

    // The custom name is set directly, over the standard mode white stored just before.
    prefs.setCustomRoutingMode(QStringLiteral("Home"));
    EXPECT_EQ(prefs.routingMode(), RoutingMode(QStringLiteral("Home"))) << "the custom key wins";

    prefs.setProxySelectorManualLandHandlers({});
    EXPECT_TRUE(prefs.proxySelectorManualLandHandlers().isEmpty());

    prefs.setNodeListSort(NodeListSort{Col::speed, 0});
    // The sort is kept under two keys, which the setter writes and removes together. Removing one
    // through the file underneath creates the half-stored state that the getter has to refuse.
    file->remove("sortOrder");
    EXPECT_FALSE(prefs.nodeListSort()) << "one of the two keys alone is no sort";
    prefs.setNodeListSort(NodeListSort{Col::speed, 0});
    prefs.setNodeListSort(std::nullopt);
    EXPECT_FALSE(file->contains("sortCol"));
    EXPECT_FALSE(file->contains("sortOrder"));
}

// Values this store never writes, as a hand-edited or foreign file may hold them.
TEST_F(PreferenceStoreTest, StoredValuesOfTheWrongTypeReadAsTheDefault)
{
    struct Case {
        const char* key;
        QJsonValue stored;
    };
    // The rows cover wrong JSON types, fractions where an integer is needed, a number too large
    // for an integer, and positions outside an enumeration. Position 2 is the last inbound mode,
    // so 3 is the first one refused. A single bad element, as the number 4 in the first list,
    // discards the whole list and not just that element.
    const Case cases[] = {
        {"httpPort", "8080"},          {"httpPort", 80.5},         {"httpPort", true},
        {"httpPort", 1e300},           {"windowWidth", "wide"},    {"fakeDns", 0},
        {"inboundMode", 3},            {"inboundMode", -1},        {"inboundMode", 0.5},
        {"tun46Setting", 7},           {"language", 2},            {"stdRoutingMode", 3},
        {"sortCol", 11},               {"proxySelectorManualLandHandlers", QJsonArray({"3", 4})},
        {"proxySelectorManualLandHandlers", QJsonArray({"3", "x"})},
        {"proxySelectorManualLandHandlers", "3"},                  {"lastGeoUpdate", "yesterday"},
        {"proxyShareListenAddress", QJsonArray()},
    };
    for (const Case& c : cases) {
        // QJsonDocument can hold only an array or an object at the top, so the value is wrapped in
        // an array to be printed.
        SCOPED_TRACE(testing::Message() << c.key << " = " << QJsonDocument(QJsonArray{c.stored}).toJson().constData());
        // A valid sortOrder is present in each case, so the sortCol row can fail only because of
        // its column. In the other rows the column is missing.
        QJsonObject object{{c.key, c.stored}, {"sortOrder", 1}};
        writeRaw(QJsonDocument(object).toJson());
        PreferenceStore prefs(load());
        // All getters are checked in every case, not just the one for the bad key, so a wrong
        // value must not disturb its neighbours either.
        EXPECT_EQ(prefs.httpPort(), 10801);
        EXPECT_EQ(prefs.windowWidth(), 800.0);
        EXPECT_TRUE(prefs.fakeDns());
        EXPECT_EQ(prefs.inboundMode(), InboundMode::tun);
        EXPECT_EQ(prefs.tun46Setting(), Tun46Setting::DYNAMIC);
        EXPECT_FALSE(prefs.language());
        EXPECT_EQ(prefs.routingMode(), RoutingMode(DefaultRouteMode::black));
        EXPECT_FALSE(prefs.nodeListSort());
        EXPECT_TRUE(prefs.proxySelectorManualLandHandlers().isEmpty());
        EXPECT_FALSE(prefs.lastGeoUpdate());
        EXPECT_EQ(prefs.proxyShareListenAddress(), "0.0.0.0");
    }
}

TEST_F(PreferenceStoreTest, IntegralNumbersAreIntegersAndAnyNumberIsADouble)
{
    // What counts is the value and not its spelling: 8080.0 has no fraction and is a valid port,
    // while 80.5 is refused in the test above. In the other direction, the width 1000 is written
    // as an integer and read as a double.
    writeRaw(R"({"httpPort": 8080.0, "windowWidth": 1000, "inboundMode": 1.0})");
    PreferenceStore prefs(load());
    EXPECT_EQ(prefs.httpPort(), 8080);
    EXPECT_EQ(prefs.windowWidth(), 1000.0);
    EXPECT_EQ(prefs.inboundMode(), InboundMode::systemProxy);
}

TEST_F(PreferenceStoreTest, UnparsableFileIsMovedAsideAndTheStoreStartsFromDefaults)
{
    // The first text is cut off and the last is empty. The middle one is valid JSON, but with an
    // array at the top it cannot hold preferences and is treated the same way.
    const QByteArray contents[] = {"{\"httpPort\": 1", "[1, 2]", ""};
    for (const QByteArray& content : contents) {
        SCOPED_TRACE(content.constData());
        // The passes share one directory. A file moved aside in an earlier pass would otherwise
        // break the check for exactly one such file.
        for (const QString& name : QDir(m_dir.path()).entryList(QDir::Files))
            QFile::remove(m_dir.filePath(name));
        writeRaw(content);
        // The recorder has to exist before the load, since that is when the error is logged.
        LogRecorder log;
        auto file = load();
        PreferenceStore prefs(file);
        EXPECT_EQ(prefs.httpPort(), 10801);
        const QStringList aside = QDir(m_dir.path()).entryList({"preferences.json.corrupt-*"}, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        QFile kept(m_dir.filePath(aside.first()));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), content) << "the unreadable file is kept as it was";
        ASSERT_EQ(log.entries(LogLevel::error).size(), 1u);

        // The store stays usable after the bad file was moved: the change goes to the original
        // path, which is free again.
        prefs.setHttpPort(9000);
        file->flush();
        EXPECT_EQ(storedObject().value("httpPort"), 9000) << "the next change writes a fresh file";
    }
}

TEST_F(PreferenceStoreTest, ConcurrentFirstRequestsShareOneLoadAndAFailedLoadIsRetried)
{
    ASSERT_TRUE(QDir().mkpath(path()));  // a directory where the file should be cannot be read
    PreferencesLoader loader(path());
    // Both requests are made before this thread processes any events, so neither has been answered
    // through the event loop when the other is made.
    auto first = loader.obtain();
    auto second = loader.obtain();
    // Each request continues: a future shared between them would run only one continuation.
    int continued = 0;
    // The continuation takes the future itself, so Qt runs it for a failed load too. One that took
    // the value would be skipped, and the count would stay at 0.
    for (auto* request : {&first, &second})
        request->then(QCoreApplication::instance(), [&continued](QFuture<std::shared_ptr<PreferencesFile>>) { ++continued; });
    EXPECT_TRUE(testenv::waitUntil([&] { return continued == 2; }));
    ASSERT_TRUE(testenv::waitFor(first));
    ASSERT_TRUE(testenv::waitFor(second));
    // Waiting on a failed future rethrows its exception, so each request has to carry the error on
    // its own.
    EXPECT_THROW(first.waitForFinished(), std::runtime_error);
    EXPECT_THROW(second.waitForFinished(), std::runtime_error);

    // With the directory gone the path is merely missing, which loads as defaults. The same loader
    // is asked again, which shows that it does not hold on to the earlier failure.
    ASSERT_TRUE(QDir().rmdir(path()));
    auto third = loader.obtain();
    auto fourth = loader.obtain();
    ASSERT_TRUE(testenv::waitFor(third));
    ASSERT_TRUE(testenv::waitFor(fourth));
    ASSERT_TRUE(third.result());
    // This compares pointers: both requests must get the same PreferencesFile, not two with equal
    // content.
    EXPECT_EQ(third.result(), fourth.result());
    EXPECT_EQ(loader.obtain().result(), third.result()) << "later requests get the loaded instance";
}

TEST_F(PreferenceStoreTest, BurstOfChangesIsWrittenAndDestructionFlushesPendingWrites)
{
    {
        // The loaded file goes straight into the store and no local keeps a reference, so the end
        // of this scope releases both.
        PreferenceStore prefs(load());
        prefs.setProxyShare(true);
        prefs.setProxyShareListenAddress(QStringLiteral("10.0.0.1"));
        prefs.setProxyShareListenPort(2080);
        prefs.setSocksUdpAccociateAddress(QStringLiteral("10.0.0.1"));
        // Destroyed before the write delay ends: the write must still happen.
    }
    const QJsonObject stored = storedObject();
    EXPECT_EQ(stored.value("proxyShare"), true);
    EXPECT_EQ(stored.value("proxyShareListenAddress"), "10.0.0.1");
    EXPECT_EQ(stored.value("proxyShareListenPort"), 2080);
    EXPECT_EQ(stored.value("socksUdpAccociateAddress"), "10.0.0.1");
}

TEST_F(PreferenceStoreTest, WritesHappenInTheBackgroundWithoutAFlush)
{
    auto file = load();
    PreferenceStore prefs(file);
    prefs.setUpdateInterval(60);
    // The order of the two conditions matters: storedObject fails the test if the file cannot be
    // opened, so it is called only once the file exists. If the value is not there yet, the wait
    // goes on.
    EXPECT_TRUE(testenv::waitUntil([&] { return QFile::exists(path()) && storedObject().value("updateInterval") == 60; }));
}

TEST_F(PreferenceStoreTest, FailedWriteIsLoggedAndTheValueStaysInMemory)
{
    // Opening for writing creates an empty regular file, whose name then serves as a directory in
    // the path below.
    QFile blocker(m_dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The file's directory would have to be created below a regular file.
    auto file = std::make_shared<PreferencesFile>(m_dir.filePath(QStringLiteral("blocker/preferences.json")), QJsonObject{});
    PreferenceStore prefs(file);
    LogRecorder log;
    prefs.setShareLog(false);
    // Forces the attempt now. The failure shows only in the log, and flush itself returns
    // normally.
    file->flush();
    ASSERT_EQ(log.entries(LogLevel::error).size(), 1u);
    EXPECT_EQ(log.entries(LogLevel::error).front().message, "Error writing preferences");
    EXPECT_FALSE(prefs.shareLog());
}

// The global store can be set once per process, so the successful first call can be tested only
// once in a run. That is why all the checks on it sit in this single test.
TEST(InitPreferences, SetsTheGlobalStoreOnceFromTheConfigurationDirectory)
{
    QTemporaryDir configHome;
    const QByteArray oldConfigHome = qgetenv("XDG_CONFIG_HOME");
    // The variable has to be changed before anything is loaded, because the path of the
    // preferences file follows it.
    qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
    EXPECT_TRUE(preferencesFilePath().startsWith(configHome.path()));

    auto first = initPreferences();
    ASSERT_TRUE(testenv::waitFor(first));
    EXPECT_NO_THROW(first.waitForFinished());
    ASSERT_NE(preferenceStore(), nullptr);
    EXPECT_EQ(preferenceStore()->inboundMode(), InboundMode::tun);

    // The second call still returns a future, and the refusal comes out only when that is waited
    // on.
    auto second = initPreferences();
    ASSERT_TRUE(testenv::waitFor(second));
    EXPECT_THROW(second.waitForFinished(), std::logic_error);
    qputenv("XDG_CONFIG_HOME", oldConfigHome);
}

}  // namespace
