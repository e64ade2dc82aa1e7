// The server grid with 500 and 5,000 servers over a real store file, offscreen: the
// watch's rows to the painted grid next to a plain read of the same rows, one row
// changed, a scrolled frame, and monitor samples to the repainted status card. Run by
// hand from the release build: bin/server_views_bench.
#include "app/base/futures.h"
#include "app/nodes/views/tools/screenshot_store.h"
#include "app/secrets/memory_secret_store.h"
#include "app/servers/server_calls.h"
#include "app/servers/server_monitor_controller.h"
#include "app/servers/views/server_list_view.h"
#include "app/servers/views/server_status_card.h"
#include "app/servers/views/server_view_context.h"
#include "app/store/bench/paired_runs.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListView>
#include <QPixmap>
#include <QScrollBar>
#include <QTemporaryDir>

#include <map>
#include <memory>

using namespace kaliro;
using namespace kaliro::servers;

namespace {

template <typename T>
T finished(QFuture<T> future)
{
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return future.result();
}

// A store file with `count` servers of long names, made once per count.
struct Servers {
    explicit Servers(int count) : db(nodes::screenshotStoreHooks(dir))
    {
        QList<store::SshServersCompanion> rows;
        for (int i = 0; i < count; ++i) {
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

Servers& servers(int count)
{
    static std::map<int, std::unique_ptr<Servers>> made;
    std::unique_ptr<Servers>& shared = made[count];
    if (!shared)
        shared = std::make_unique<Servers>(count);
    return *shared;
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

// Counts the frames a widget paints.
struct FrameCounter : QObject {
    int frames = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++frames;
        return false;
    }
};

struct GridFixture {
    Servers& rows;
    ServerViewContext context{store::DatabaseManagers(rows.db)};
    ServerListView view{context};
    FrameCounter painted;
    explicit GridFixture(int count) : rows(servers(count))
    {
        view.resize(1000, 700);
        view.show();
        while (view.model()->rowCount() < count)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QCoreApplication::processEvents();
        view.grid()->viewport()->installEventFilter(&painted);
    }
    // The watch's rows given to the emptied grid, then its next frame: the delayed
    // layout, then what the delivery made dirty, painted once.
    void deliver(const QList<store::SshServer>& rows)
    {
        view.setServers({});
        fill(rows);
    }
    // The grid emptied and painted so, as the page shows it before the watch's first
    // result; the rows given next also bring in the scroll bar.
    void showEmpty()
    {
        if (view.model()->rowCount() == 0)
            return;
        view.setServers({});
        nextFrame();
    }
    // The rows given to the grid as it stands, then its next frame.
    void fill(const QList<store::SshServer>& rows)
    {
        view.setServers(rows);
        nextFrame();
    }
    // Runs the event loop until the grid has painted its next frame: what the window's
    // next update paints, only the parts made dirty.
    void nextFrame()
    {
        const int before = painted.frames;
        while (painted.frames == before)
            QCoreApplication::processEvents();
    }
};

// New names and addresses for every row, as a delivery of servers never painted before.
void renameRows(QList<store::SshServer>& rows, int round)
{
    for (store::SshServer& row : rows) {
        row.name = QStringLiteral("Relay %1 of round %2 with a name far too long for its card").arg(row.id).arg(round);
        row.address = QStringLiteral("vps-%1-%2.a-long-hosting-provider.example.com").arg(row.id).arg(round);
    }
}

// How a delivery meets the grid (the benchmarks' second argument).
enum Delivery {
    // Emptied and given the rows in one turn, names and addresses painted before: as
    // every delivery after the first, but with every visible card painted.
    kLinesPaintedBefore = 0,
    // The same with every name and address new.
    kEveryLineNew = 1,
    // Every line new, to a grid already shown empty: the page's first delivery, whose
    // frame also paints the scroll bar that the rows bring in.
    kFirstDelivery = 2,
};

// Readies the rows and the grid for the next delivery, untimed.
void prepareDelivery(GridFixture& f, QList<store::SshServer>& rows, int delivery, int& round)
{
    if (delivery == kFirstDelivery)
        f.showEmpty();
    if (delivery != kLinesPaintedBefore)
        renameRows(rows, ++round);
}

void deliverAs(GridFixture& f, const QList<store::SshServer>& rows, int delivery)
{
    if (delivery == kFirstDelivery)
        f.fill(rows);
    else
        f.deliver(rows);
}

// The watch's rows to the painted grid of an empty view, in each way of `Delivery`.
void BM_WatchResultToGridPainted(benchmark::State& state)
{
    GridFixture f(int(state.range(0)));
    const int delivery = int(state.range(1));
    QList<store::SshServer> rows = f.rows.rowsNow;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        prepareDelivery(f, rows, delivery, round);
        state.ResumeTiming();
        deliverAs(f, rows, delivery);
    }
}
// Servers 500 and 5,000; each way of `Delivery`.
void gridDeliveryArgs(benchmark::internal::Benchmark* b)
{
    b->ArgsProduct({{500, 5000}, {kLinesPaintedBefore, kEveryLineNew, kFirstDelivery}})->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_WatchResultToGridPainted)->Apply(gridDeliveryArgs);

// The same rows read from the store, nothing drawn.
void BM_PlainReadOfTheRows(benchmark::State& state)
{
    const auto manager = store::DatabaseManagers(servers(int(state.range(0))).db).sshServers();
    for (auto _ : state)
        benchmark::DoNotOptimize(finished(manager.getAll()));
}
BENCHMARK(BM_PlainReadOfTheRows)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

// BM_WatchResultToGridPainted against the plain read, paired: each iteration runs both
// a moment apart, taking turns which goes first, so that a change in the machine's load
// falls on both; `ratio` is the grid's wall time over the read's. Second argument as
// there.
void BM_WatchResultToGridPaintedAgainstPlainRead(benchmark::State& state)
{
    GridFixture f(int(state.range(0)));
    const int delivery = int(state.range(1));
    const auto manager = store::DatabaseManagers(f.rows.db).sshServers();
    QList<store::SshServer> rows = f.rows.rowsNow;
    int round = 0;
    const auto grid = [&] { deliverAs(f, rows, delivery); };
    const auto plainRead = [&] { benchmark::DoNotOptimize(finished(manager.getAll())); };
    const auto prepared = [&] { prepareDelivery(f, rows, delivery, round); };
    prepared();
    store::bench::runPaired(state, "grid", grid, "plain", plainRead, prepared);
}
BENCHMARK(BM_WatchResultToGridPaintedAgainstPlainRead)->Apply(gridDeliveryArgs);

// One server renamed in an otherwise equal list, repainted.
void BM_OneRowChanged(benchmark::State& state)
{
    GridFixture f(int(state.range(0)));
    QList<store::SshServer> rows = f.rows.rowsNow;
    int n = 0;
    for (auto _ : state) {
        rows[3].name = QStringLiteral("renamed %1").arg(++n);
        f.view.setServers(rows);
        // What the program repaints: the changed card's cell.
        QListView* grid = f.view.grid();
        grid->viewport()->repaint(grid->visualRect(f.view.model()->index(3)));
    }
}
BENCHMARK(BM_OneRowChanged)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The grid scrolled by one step and painted.
void BM_ScrolledFrame(benchmark::State& state)
{
    GridFixture f(int(state.range(0)));
    QScrollBar* bar = f.view.grid()->verticalScrollBar();
    int step = 0;
    for (auto _ : state) {
        bar->setValue((++step * 74) % std::max(1, bar->maximum()));
        f.view.grid()->viewport()->repaint();
    }
}
BENCHMARK(BM_ScrolledFrame)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Monitor samples (one, or ten between two frames) to the repainted status card.
void BM_MonitorSampleToCardRepainted(benchmark::State& state)
{
    MemorySecretStore secrets;
    IdleCore core;
    ServerCalls calls(core, secrets, nullptr);
    store::SshServer server = servers(500).rowsNow.front();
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
    const auto perFrame = int(state.range(0));
    quint32 n = 0;
    for (auto _ : state) {
        for (int i = 0; i < perFrame; ++i) {
            sample.set_cpu(++n % 100);
            sample.set_usedmemory(n % 8000);
            sample.set_netinspeed(n * 1000);
            core.handlers.onMessage(sample);
        }
        card.render(&picture);
    }
}
BENCHMARK(BM_MonitorSampleToCardRepainted)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
