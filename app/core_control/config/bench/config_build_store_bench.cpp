// buildConfigMessage over a real database file, store reads included: the scenario of
// large_catalogue.h next to the default rows. Run by hand from the release build:
// bin/config_build_store_bench. Reads run on the store's worker, so wall time is what
// counts.
#include "app/core_control/config/bench/large_catalogue.h"
#include "app/core_control/config/core_config_builder.h"
#include "app/core_control/config/store_config_reader.h"
#include "app/base/app_directories.h"
#include "app/store/init_database.h"

#include <benchmark/benchmark.h>

using namespace kaliro;
using namespace kaliro::core_control;
using namespace kaliro::core_control::bench;

namespace {

void BM_BuildConfigMessageFromStore(benchmark::State& state)
{
    QTemporaryDir dir;
    BenchmarkSetting setting(dir);
    setAppSupportDirectory(setting.environment.supportDirectory());
    store::OpenHooks hooks = store::applicationOpenHooks();
    hooks.databasePath = [path = setting.environment.databaseFilePath()] { return path; };
    hooks.temporaryDirectory = [path = dir.path()] { return path; };
    store::AppDatabase db(hooks);
    fillCatalogue(db);

    CoreConfigBuilder builder(std::make_shared<StoreConfigReader>(db), setting.prefs, setting.environment, setting.wintun);
    measureBuilds(state, builder);
}
BENCHMARK(BM_BuildConfigMessageFromStore)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
