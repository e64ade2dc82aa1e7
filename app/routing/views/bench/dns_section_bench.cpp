// The DNS section with 500 (and 5,000) stored servers of every kind and long names,
// offscreen over a real store file: the section made, read and laid out, and laid out
// again when its width changes the number of columns. Run by hand from the release
// build: bin/dns_section_bench.
#include "app/base/app_directories.h"
#include "app/routing/views/dns/dns_server_list.h"
#include "app/routing/views/dns/dns_server_views.h"
#include "app/routing/views/dns/masonry_layout.h"
#include "app/store/init_database.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <map>
#include <memory>

using namespace kaliro;

namespace {

zuel::DnsServerConfig server(int i)
{
    zuel::DnsServerConfig config;
    config.set_name(QStringLiteral("DNS server %1 with a rather long name that is elided in its tile").arg(i).toStdString());
    switch (i % 5) {
    case 0:
        config.mutable_fakednsserver()->add_poolconfigs()->set_cidr("198.18.0.0/15");
        config.mutable_fakednsserver()->add_poolconfigs()->set_cidr("fc00::/18");
        break;
    case 1:
        for (int a = 0; a < 1 + i % 4; ++a)
            config.mutable_plaindnsserver()->add_addresses(QStringLiteral("10.0.%1.%2:53").arg(i % 250).arg(a).toStdString());
        config.set_clientip("123.123.123.123");
        break;
    case 2: config.mutable_dohdnsserver()->set_url(QStringLiteral("https://dns%1.example/dns-query").arg(i).toStdString()); break;
    case 3:
        config.mutable_tlsdnsserver()->add_addresses("1.1.1.1:853");
        config.mutable_tlsdnsserver()->add_addresses("8.8.8.8:853");
        break;
    default: config.mutable_quicdnsserver()->set_address("dns.example:853"); break;
    }
    return config;
}

struct Store {
    explicit Store(int servers)
    {
        setAppSupportDirectory(dir.path());
        store::OpenHooks hooks = store::applicationOpenHooks();
        hooks.databasePath = [path = dir.filePath(QStringLiteral("bench.sqlite"))] { return path; };
        hooks.temporaryDirectory = [path = dir.path()] { return path; };
        db = std::make_unique<store::AppDatabase>(hooks);
        QList<store::DnsServersCompanion> rows;
        for (int i = 0; i < servers; ++i) {
            store::DnsServersCompanion values;
            const zuel::DnsServerConfig config = server(i);
            values.name = QString::fromStdString(config.name());
            values.dnsServer = config;
            rows << values;
        }
        store::managers(*db).dnsServers().insertAll(rows).waitForFinished();
    }
    QTemporaryDir dir;
    std::unique_ptr<store::AppDatabase> db;
};

// One store per number of servers, made once.
Store& shared(const benchmark::State& state)
{
    static std::map<int64_t, std::unique_ptr<Store>> stores;
    std::unique_ptr<Store>& store = stores[state.range(0)];
    if (!store)
        store = std::make_unique<Store>(static_cast<int>(state.range(0)));
    return *store;
}

// Shows the section 1200 wide once its rows are read and placed.
void showRead(routing::DnsServerList& list)
{
    list.resize(1200, 800);
    list.show();
    while (list.model().isLoading())
        QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

// From the section made to all its tiles placed, the read of the table included.
void BM_DnsSectionLaidOut(benchmark::State& state)
{
    Store& s = shared(state);
    for (auto _ : state) {
        routing::DnsServerList list(store::managers(*s.db), FormDialogHost{});
        showRead(list);
        list.grid().activate();
        benchmark::DoNotOptimize(list.tiles().back()->geometry());
        state.PauseTiming();
        if (list.tiles().size() != state.range(0) + 3)
            state.SkipWithError("not every server shown");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DnsSectionLaidOut)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The read of the table alone (the model the section shows), for the share of the
// first figure that is not widgets.
void BM_DnsServersRead(benchmark::State& state)
{
    Store& s = shared(state);
    for (auto _ : state) {
        routing::DnsServerListModel model(store::managers(*s.db));
        while (model.isLoading())
            QCoreApplication::processEvents();
        benchmark::DoNotOptimize(model.servers().size());
    }
}
BENCHMARK(BM_DnsServersRead)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A width that changes the number of columns (3 and 4), every tile placed again.
void BM_DnsSectionRelaidOnResize(benchmark::State& state)
{
    Store& s = shared(state);
    routing::DnsServerList list(store::managers(*s.db), FormDialogHost{});
    showRead(list);
    int width = 1200;
    for (auto _ : state) {
        width = width == 1200 ? 950 : 1200;
        list.resize(width, 800);
        QCoreApplication::sendPostedEvents();
        benchmark::DoNotOptimize(list.tiles().back()->geometry());
    }
}
BENCHMARK(BM_DnsSectionRelaidOnResize)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
