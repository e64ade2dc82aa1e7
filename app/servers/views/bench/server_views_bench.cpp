// The server grid with 500 servers over a real store file, offscreen: the watch's rows
// to the painted grid next to a plain read of the same rows, one row changed, a
// scrolled frame, and a monitor sample to the repainted status card. Run by hand from
// the release build: bin/server_views_bench.
#include "app/base/futures.h"
#include "app/nodes/views/tools/screenshot_store.h"
#include "app/secrets/memory_secret_store.h"
#include "app/servers/server_calls.h"
#include "app/servers/server_monitor_controller.h"
#include "app/servers/views/server_list_view.h"
#include "app/servers/views/server_status_card.h"
#include "app/servers/views/server_view_context.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListView>
#include <QPixmap>
#include <QScrollBar>
#include <QTemporaryDir>

using namespace kaliro;
using namespace kaliro::servers;

namespace {

constexpr int kServers = 500;

template <typename T>
T finished(QFuture<T> future)
{
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return future.result();
}

// A store file with 500 servers of long names, made once.
struct Servers {
    Servers() : db(nodes::screenshotStoreHooks(dir))
    {
        QList<store::SshServersCompanion> rows;
        for (int i = 0; i < kServers; ++i) {
            store::SshServersCompanion row;
            row.name = QStringLiteral("Tokyo relay %1 with a name far too long for its card").arg(i);
            row.address = QStringLiteral("vps-%1.a-long-hosting-provider.example.com").arg(i);
            row.storageKey = QStringLiteral("server_bench_%1").arg(i);
            row.country = std::optional<QString>(QStringList{"JP", "US", "DE", ""}.at(i % 4));
            row.authMethod = store::AuthMethod::password;
            rows.append(row);
        }
        finished(store::DatabaseManagers(db).sshServers().insertAll(rows).then([] { return true; }));
        rowsNow = finished(store::DatabaseManagers(db).sshServers().getAll());
    }
    QTemporaryDir dir;
    store::AppDatabase db;
    QList<store::SshServer> rowsNow;
};

Servers& servers()
{
    static Servers shared;
    return shared;
}

// The core stand-in: the stream is driven by hand.
class IdleCore final : public ServerCoreApi {
public:
    core_control::StreamHandlers<zuel::api::MonitorServerResponse> handlers;
    QFuture<void> ready() override { return doneFuture(); }
    std::unique_ptr<MonitorStreamHandle> monitorServer(const zuel::api::MonitorServerRequest&, QObject*,
                                                       core_control::StreamHandlers<zuel::api::MonitorServerResponse> h) override
    {
        struct Handle final : MonitorStreamHandle {
            void cancel() override {}
        };
        handlers = std::move(h);
        return std::make_unique<Handle>();
    }
    QFuture<zuel::api::GetServerPublicKeyResponse> getServerPublicKey(const zuel::api::GetServerPublicKeyRequest&) override { return {}; }
    QFuture<zuel::api::ServerActionResponse> serverAction(const zuel::api::ServerActionRequest&) override { return {}; }
    QFuture<zuel::api::DeployResponse> deploy(const zuel::api::DeployRequest&) override { return {}; }
    QFuture<zuel::api::GenerateX25519KeyPairResponse> generateX25519KeyPair() override { return {}; }
    QFuture<zuel::api::GenerateCertResponse> generateCert(const zuel::api::GenerateCertRequest&) override { return {}; }
    QFuture<zuel::api::RunRealiScannerResponse> runRealiScanner(const zuel::api::RunRealiScannerRequest&) override { return {}; }
    QFuture<zuel::api::GeoIPResponse> geoIP(const zuel::api::GeoIPRequest&) override { return {}; }
};

struct GridFixture {
    ServerViewContext context{store::DatabaseManagers(servers().db)};
    ServerListView view{context};
    QPixmap picture;
    GridFixture()
    {
        view.resize(1000, 700);
        view.show();
        while (view.model()->rowCount() < kServers)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QCoreApplication::processEvents();
        picture = QPixmap(view.size());
    }
};

// The watch's rows (all new) to the painted grid.
void BM_WatchResultToGridPainted(benchmark::State& state)
{
    GridFixture f;
    const QList<store::SshServer> rows = servers().rowsNow;
    for (auto _ : state) {
        f.view.setServers({});
        f.view.setServers(rows);
        QCoreApplication::processEvents();
        f.view.render(&f.picture);
    }
}
BENCHMARK(BM_WatchResultToGridPainted)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same rows read from the store, nothing drawn.
void BM_PlainReadOfTheRows(benchmark::State& state)
{
    const auto manager = store::DatabaseManagers(servers().db).sshServers();
    for (auto _ : state)
        benchmark::DoNotOptimize(finished(manager.getAll()));
}
BENCHMARK(BM_PlainReadOfTheRows)->Unit(benchmark::kMillisecond)->UseRealTime();

// One server renamed in an otherwise equal list, repainted.
void BM_OneRowChanged(benchmark::State& state)
{
    GridFixture f;
    QList<store::SshServer> rows = servers().rowsNow;
    int n = 0;
    for (auto _ : state) {
        rows[3].name = QStringLiteral("renamed %1").arg(++n);
        f.view.setServers(rows);
        // What the program repaints: the changed card's cell.
        QListView* grid = f.view.grid();
        grid->viewport()->repaint(grid->visualRect(f.view.model()->index(3)));
    }
}
BENCHMARK(BM_OneRowChanged)->Unit(benchmark::kMillisecond)->UseRealTime();

// The grid scrolled by one step and painted.
void BM_ScrolledFrame(benchmark::State& state)
{
    GridFixture f;
    QScrollBar* bar = f.view.grid()->verticalScrollBar();
    int step = 0;
    for (auto _ : state) {
        bar->setValue((++step * 74) % std::max(1, bar->maximum()));
        f.view.grid()->viewport()->repaint();
    }
}
BENCHMARK(BM_ScrolledFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// A monitor sample to the repainted status card.
void BM_MonitorSampleToCardRepainted(benchmark::State& state)
{
    MemorySecretStore secrets;
    IdleCore core;
    ServerCalls calls(core, secrets, nullptr);
    store::SshServer server = servers().rowsNow.front();
    finished(secrets.write(server.storageKey, QStringLiteral(R"({"pubKey":"AAAA"})")).then([] { return true; }));
    ServerMonitorController controller(server, calls);
    ServerStatusCard card(controller);
    card.resize(258, 74);
    card.show();
    controller.add(StartMonitoringEvent{});
    while (!core.handlers.onMessage)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    QPixmap picture(card.size());
    zuel::api::MonitorServerResponse sample;
    sample.set_totalmemory(8000);
    sample.set_totaldisk(40000);
    quint32 n = 0;
    for (auto _ : state) {
        sample.set_cpu(++n % 100);
        sample.set_usedmemory(n % 8000);
        sample.set_netinspeed(n * 1000);
        core.handlers.onMessage(sample);
        card.render(&picture);
    }
}
BENCHMARK(BM_MonitorSampleToCardRepainted)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
