// ProcessGeoFiles against a plain read and parse of the same two full-size files, of
// 10 and of 100 MB each (the argument). The files come from scripts/make_static_geo.py
// --full (the build writes them beside this benchmark, in 10mb/ and 100mb/;
// KALIRO_GEO_BENCH_DIR names another directory holding those two).
#include "platform/core_library/geo_files.h"

#include "zuel/common/geo.pb.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string benchDirectory(const benchmark::State& state)
{
    const char* dir = std::getenv("KALIRO_GEO_BENCH_DIR");
    return std::string(dir ? dir : KALIRO_GEO_BENCH_FILES) + "/" + std::to_string(state.range(0)) + "mb";
}

// Every entry and every item parsed, as a reader of the whole file does.
template <typename Item>
size_t readAndParse(const std::string& path)
{
    size_t items = 0;
    Item item;
    kaliro::devcore::forEachGeoEntry(path, [&](const kaliro::devcore::GeoEntry& entry) {
        kaliro::devcore::forEachGeoItem(entry, [&](std::string_view raw) {
            if (!item.ParseFromArray(raw.data(), static_cast<int>(raw.size())))
                std::abort();
            ++items;
        });
    });
    return items;
}

void PlainReadAndParse(benchmark::State& state)
{
    const std::string dir = benchDirectory(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(readAndParse<zuel::common::geo::Domain>(dir + "/geosite.dat"));
        benchmark::DoNotOptimize(readAndParse<zuel::common::geo::CIDR>(dir + "/geoip.dat"));
    }
}
BENCHMARK(PlainReadAndParse)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void ProcessGeoFiles(benchmark::State& state)
{
    const std::string dir = benchDirectory(state);
    const std::string out = (std::filesystem::temp_directory_path() / "kaliro_geo_bench").string();
    std::filesystem::create_directories(out);
    zuel::api::ProcessGeoFilesRequest request;
    for (const char* code : {"cn", "apple-cn", "tld-cn", "private", "category-games", "gfw"})
        request.add_geositecodes(code);
    for (const char* code : {"cn", "private", "telegram", "google", "facebook", "twitter", "tor"})
        request.add_geoipcodes(code);
    request.set_geositepath(dir + "/geosite.dat");
    request.set_geoippath(dir + "/geoip.dat");
    request.set_dstgeositepath(out + "/geosite_simplified.dat");
    request.set_dstgeoippath(out + "/geoip_simplified.dat");
    for (auto _ : state)
        kaliro::devcore::processGeoFiles(request);
    std::filesystem::remove_all(out);
}
BENCHMARK(ProcessGeoFiles)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
