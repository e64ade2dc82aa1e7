// ProcessGeoFiles against a plain read and parse of the same two full-size files, of
// 10 and of 100 MB each (the argument); GeoIpTable's load against a plain read and
// parse of the geoip file, and its lookups. The files come from scripts/make_static_geo.py
// --full (the build writes them beside this benchmark, in 10mb/ and 100mb/;
// KALIRO_GEO_BENCH_DIR names another directory holding those two).
#include "platform/core_library/geo_files.h"

#include "zuel/common/geo.pb.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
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

void PlainReadAndParseGeoip(benchmark::State& state)
{
    const std::string path = benchDirectory(state) + "/geoip.dat";
    for (auto _ : state)
        benchmark::DoNotOptimize(readAndParse<zuel::common::geo::CIDR>(path));
}
BENCHMARK(PlainReadAndParseGeoip)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void GeoIpTableLoad(benchmark::State& state)
{
    const std::string path = benchDirectory(state) + "/geoip.dat";
    for (auto _ : state)
        benchmark::DoNotOptimize(kaliro::devcore::GeoIpTable(path));
}
BENCHMARK(GeoIpTableLoad)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// 1,000 addresses a batch: three in four IPv4 addresses below 16.0.0.0 (where the
// file's IPv4 networks lie, with gaps), one in four IPv6 addresses in 2001::/32.
void GeoIpTableLookup(benchmark::State& state)
{
    const kaliro::devcore::GeoIpTable table(benchDirectory(state) + "/geoip.dat");
    std::mt19937 random(7);
    std::vector<std::string> ips;
    for (int i = 0; i < 1000; ++i) {
        const uint32_t n = random() % 0x1000000;
        ips.push_back(i % 4 ? std::to_string(n >> 16) + "." + std::to_string(n >> 8 & 0xFF) + "." + std::to_string(n & 0xFF) + ".1"
                            : "2001:0:" + std::to_string(n % 100) + "::1");
    }
    for (auto _ : state)
        for (const std::string& ip : ips)
            benchmark::DoNotOptimize(table.countryOf(ip));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * ips.size()));
}
BENCHMARK(GeoIpTableLookup)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
