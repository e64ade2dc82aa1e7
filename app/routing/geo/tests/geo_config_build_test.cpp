/*
 * Runs the configuration builder against a real store, a real geo data manager and the development
 * core, to show that a build waits for geo files it lacks. The test stores a domain set and a
 * route mode that names it, selects that mode, and builds. It then checks the announced long task,
 * the download and the path written into the configuration.
 */
#include "app/base/futures.h"
#include "app/base/long_tasks.h"
#include "app/core_control/config/app_config_environment.h"
#include "app/core_control/config/core_config_builder.h"
#include "app/core_control/config/store_config_reader.h"
#include "app/routing/geo/tests/geo_server_fixture.h"
#include "app/routing/geo/tests/geo_test_files.h"
#include "app/store/dao/database_managers.h"
#include "app/store/tests/store_fixture.h"
#include "tests/support/test_wait.h"

#include <google/protobuf/text_format.h>

using namespace kaliro;
using namespace kaliro::routing;
using namespace kaliro::routing::geotest;

namespace {

// Satisfies the builder's Wintun dependency without any download: the directory is empty and
// ensureWintun has already finished.
class NoWintun : public core_control::WintunProvider {
public:
    QString wintunDirectory() const override { return {}; }
    QFuture<void> ensureWintun() override { return doneFuture(); }
};

class GeoConfigBuildTest : public GeoServerTest {};

// A custom mode naming a user's set with geosite codes and no file: the build announces
// its geo download, the real manager fetches the full files and has the development
// core process them, and the set reaches the core with the full file's path.
TEST_F(GeoConfigBuildTest, ASetNeedingTheFullFilesWaitsForThemUnderTheMessage)
{
    // The override is process-wide, which is why the test sets it back to empty at the end.
    setAssetsDirectoryOverride(QDir(qEnvironmentVariable("KALIRO_BIN_DIR")).filePath(QStringLiteral("data/assets")));
    serve("/a/geosite.dat", {200, fullGeosite()});
    serve("/a/geoip.dat", {200, fullGeoip()});
    QTemporaryDir databaseDir;
    store::AppDatabase database{store::testing::testOpenHooks(databaseDir.filePath(QStringLiteral("db.sqlite")))};
    store::DatabaseManagers managers(database);
    store::AtomicDomainSetsCompanion set;
    set.name = QStringLiteral("Streaming");
    // The set carries a code but no file path, so the path found in the built configuration must
    // have been filled in on the way.
    zuel::GeositeConfig codes;
    codes.add_codes("cn");
    set.geositeConfig = std::optional<zuel::GeositeConfig>(codes);
    testenv::get(managers.atomicDomainSets().insert(set));
    store::CustomRouteModesCompanion mode;
    mode.name = QStringLiteral("Geo");
    zuel::RouterConfig rules;
    // The rule refers to the set by its name, so the tag has to equal set.name exactly.
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(R"(rules { domainTags: "Streaming" outboundTag: "direct" })", &rules));
    mode.routerConfig = rules;
    testenv::get(managers.customRouteModes().insert(mode));
    // Selects the mode by the name it was stored under.
    prefs.setRoutingMode(QStringLiteral("Geo"));
    prefs.setInboundMode(InboundMode::systemProxy);

    // Reads the same database as the builder's StoreConfigReader, so the manager and the builder
    // see the same set.
    store::SetDao sets(database);
    GeoDataManager geo(downloader, prefs, client, sets, support.path(), facilities(mirrorsAt({"a"})));
    core_control::AppConfigEnvironment environment(downloader, geo);
    NoWintun wintun;
    core_control::CoreConfigBuilder builder(std::make_shared<core_control::StoreConfigReader>(database), prefs, environment, wintun);
    std::vector<LongTaskPurpose> announced;
    // Observing starts before the build, because the purpose is announced while the build runs.
    StreamSubscription observing = longTasks().observe([&](const LongTask& task) { announced.push_back(task.purpose); });

    const zuel::ElvoConfig config = testenv::get(builder.buildConfigMessage(std::nullopt));
    // Comparing whole vectors also proves that no second purpose was announced and that this one
    // came once.
    EXPECT_EQ(announced, std::vector<LongTaskPurpose>{LongTaskPurpose::geoFilesForConfiguration});
    EXPECT_EQ(hits("/a/geosite.dat"), 1);
    EXPECT_EQ(core.callCount("Api.ProcessGeoFiles"), 1);
    // The file on disk equals the served bytes, so it is the full list and not the simplified one.
    EXPECT_EQ(readFile(support.filePath(QStringLiteral("geosite.dat"))), bytesOf(fullGeosite()));
    const auto& domainSets = config.geo().atomicdomainsets();
    const auto streaming = std::find_if(domainSets.begin(), domainSets.end(), [](const auto& s) { return s.name() == "Streaming"; });
    // Stops here when the set is absent, since the next check dereferences the iterator.
    ASSERT_NE(streaming, domainSets.end());
    EXPECT_EQ(streaming->geosite().filepath(), support.filePath(QStringLiteral("geosite.dat")).toStdString());
    setAssetsDirectoryOverride({});
}

}  // namespace
