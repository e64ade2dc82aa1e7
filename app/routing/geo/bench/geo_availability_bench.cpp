// makeGeoDataAvailable over N sets (200, and ten times that) that name N / 2 Clash rule
// URLs, every rule file already there (the start-up case): three table reads, the
// existence checks and the pruning of the rule directory.
#include "app/base/app_directories.h"
#include "app/base/futures.h"
#include "app/base/geo_file_paths.h"
#include "app/base/preference_store.h"
#include "app/core_control/api_client/core_client.h"
#include "app/core_control/downloads/file_downloader.h"
#include "app/routing/geo/geo_data_manager.h"
#include "app/routing/geo/testing/geo_test_doubles.h"
#include "app/store/bench/benchmark_database.h"
#include "app/store/dao/database_managers.h"
#include "app/store/dao/set_dao.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace kaliro::routing {
namespace {

using testing::await;
using testing::NoHandlers;

// Half the sets are domain sets, a quarter app sets, a quarter IP sets; each names two
// of the `urls` URLs.
QStringList twoUrls(int set, int urls)
{
    // With 100 URLs, set 5 names lists 5 and 42, and set 80 names 80 and 17, as 117 wraps round.
    // There are twice as many sets as URLs and two names per set, so each URL is named four times.
    return {QStringLiteral("https://rules.example/list-%1.yaml?token=t").arg(set % urls),
            QStringLiteral("https://rules.example/list-%1.yaml?token=t").arg((set + 37) % urls)};
}

// Everything before the state loop is set-up and is not timed.
void MakeGeoDataAvailable(benchmark::State& state)
{
    QTemporaryDir dir;
    // Set before the rule file paths are asked for, since those calls are given no directory.
    setAppSupportDirectory(dir.path());
    store::AppDatabase database(store::bench::benchmarkHooks(dir));
    store::DatabaseManagers managers(database);
    const int setCount = static_cast<int>(state.range(0));
    const int urls = setCount / 2;
    for (int i = 0; i < setCount; ++i) {
        const QString name = QStringLiteral("set %1").arg(i);
        // For 200 sets: 0 to 99 are domain sets, 100 to 149 app sets and 150 to 199 IP sets.
        if (i < setCount / 2) {
            store::AtomicDomainSetsCompanion set;
            set.name = name;
            set.clashRuleUrls = std::optional<QStringList>(twoUrls(i, urls));
            managers.atomicDomainSets().insert(set).waitForFinished();
        } else if (i < setCount * 3 / 4) {
            store::AppSetsCompanion set;
            set.name = name;
            set.clashRuleUrls = std::optional<QStringList>(twoUrls(i, urls));
            managers.appSets().insert(set).waitForFinished();
        } else {
            store::AtomicIpSetsCompanion set;
            set.name = name;
            set.clashRuleUrls = std::optional<QStringList>(twoUrls(i, urls));
            managers.atomicIpSets().insert(set).waitForFinished();
        }
    }
    // Empty files are enough, because the run needs them to exist and not to be read.
    for (const char* name : {"geosite.dat", "geoip.dat"}) {
        QFile file(dir.filePath(QLatin1String(name)));
        file.open(QIODevice::WriteOnly);
    }
    for (int i = 0; i < setCount; ++i)
        for (const QString& url : twoUrls(i, urls)) {
            // A URL shared by several sets gives the same path, so its file is simply opened
            // again. The directory has to be made first, as QFile does not create it.
            QFile file(clashRuleFilePath(url));
            QDir().mkpath(QFileInfo(file).path());
            file.open(QIODevice::WriteOnly);
        }

    // Each object is built before those that refer to it, so destruction runs in the safe order.
    NoHandlers handlers;
    core_control::CoreClient client;
    core_control::FileDownloader downloader(handlers, client);
    PreferenceStore prefs(std::make_shared<PreferencesFile>(dir.filePath(QStringLiteral("prefs.json")), QJsonObject()));
    store::SetDao sets(database);
    GeoDataManager geo(downloader, prefs, client, sets, dir.path());
    // An iteration leaves the files as they were, so each one measures the same work.
    for (auto _ : state)
        await(geo.makeGeoDataAvailable());
    // 200 sets must leave exactly 100 files. Another count means that files were pruned or added,
    // and the timing would not be of the intended case.
    if (QDir(clashRulesDirectory()).entryList(QDir::Files).size() != urls)
        state.SkipWithError("the rule files changed");
}
// The argument is the number of sets, read through state.range(0).
BENCHMARK(MakeGeoDataAvailable)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kaliro::routing
