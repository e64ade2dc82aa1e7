// The connection log's costs on a full buffer of 1000 entries: a filter change
// (filteredBuffer) against a plain loop of matches over the same entries, one new
// record under a filter (one test and an append), the model brought up to a buffer that
// took a tick of new lines, a chip toggled on a full buffer to the list repainted, and
// a 1000×700 viewport painted. Each also at ten times its size: the buffer never holds
// more than 1000 entries, so the filter runs over domains ten times as long (`text:10`),
// ten records arrive at once, a tick brings 800 lines (50,000 a second), and the
// viewport is 1000×7000 (`height:7000`).
#include "app/logs/log_filter.h"
#include "app/logs/testing/prepared_log.h"
#include "app/logs/views/log_entry_model.h"
#include "app/logs/views/log_list_view.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>

namespace kaliro::logs {
namespace {

LogEntryRef connection(int i, int textScale = 1)
{
    auto entry = std::make_shared<ConnectionLogEntry>();
    entry->outboundTag = i % 3 == 0 ? QStringLiteral("direct") : QStringLiteral("%1").arg(i % 40);
    entry->selectorTag = QStringLiteral("代理");
    entry->handlerName = QStringLiteral("Tokyo %1").arg(i % 40);
    entry->destination = i % 4 == 0 ? QStringLiteral("203.0.113.%1:443").arg(i % 250) : QStringLiteral("host-%1.example.com:443").arg(i);
    // About 19 characters, or ten times as many before them: the search looks through
    // the whole domain before it finds the part it wants.
    entry->sniffDomain =
        QStringLiteral("edge-cache-node.").repeated((textScale - 1) * 11 / 9) + QStringLiteral("video%1.example.org").arg(i);
    entry->appId = QStringLiteral("C:\\Program Files\\Player\\player.exe");
    if (i % 2 == 0) {
        entry->up = i % 9 == 0 ? 0 : 100;
        entry->down = 4000;
    }
    return std::shared_ptr<const ConnectionLogEntry>(std::move(entry));
}

LogBuffer fullBuffer(int textScale = 1)
{
    LogBuffer buffer;
    for (int i = 0; i < 1000; ++i)
        buffer.add(connection(i, textScale));
    return buffer;
}

LogFilter searchFilter()
{
    LogFilter filter;
    filter.search = QStringLiteral("video1");
    filter.showDirect = false;
    return filter;
}

void BM_ApplyFilter(benchmark::State& state)
{
    const LogBuffer all = fullBuffer(static_cast<int>(state.range(0)));
    const LogFilter filter = searchFilter();
    for (auto _ : state)
        benchmark::DoNotOptimize(filteredBuffer(all, filter));
}
BENCHMARK(BM_ApplyFilter)->ArgName("text")->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

void BM_PlainMatchesLoop(benchmark::State& state)
{
    const LogBuffer all = fullBuffer(static_cast<int>(state.range(0)));
    const LogFilter filter = searchFilter();
    for (auto _ : state) {
        int matched = 0;
        for (const LogEntryRef& entry : all)
            matched += filter.matches(*entry) ? 1 : 0;
        benchmark::DoNotOptimize(matched);
    }
}
BENCHMARK(BM_PlainMatchesLoop)->ArgName("text")->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

void BM_NewRecordUnderFilter(benchmark::State& state)
{
    LogBuffer shown = fullBuffer();
    const LogFilter filter = searchFilter();
    const int records = static_cast<int>(state.range(0));
    int i = 0;
    for (auto _ : state) {
        for (int n = 0; n < records; ++n) {
            const LogEntryRef entry = connection(++i);
            if (filter.matches(*entry))
                shown.add(entry);
        }
        benchmark::DoNotOptimize(shown.length());
    }
}
BENCHMARK(BM_NewRecordUnderFilter)->ArgName("records")->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

struct Scene {
    testing::PreparedLog log;
    std::shared_ptr<LogBuffer> buffer = std::make_shared<LogBuffer>(fullBuffer());
    LogEntryModel model{log};
    LogListView list{model};
    LogState shown;

    explicit Scene(int height = 700)
    {
        shown.enableLog = true;
        shown.showHandler = true;
        shown.showApp = true;
        shown.buffer = buffer;
        list.resize(1000, height);
        list.show();
        model.setState(shown, true);
        QCoreApplication::processEvents();
    }
    void paint()
    {
        QPixmap picture(list.viewport()->size());
        list.viewport()->render(&picture);
        benchmark::DoNotOptimize(picture);
    }
};

// 5,000 lines a second at a 16 ms frame: about 80 new lines per model update.
void BM_ModelSyncTick(benchmark::State& state)
{
    Scene scene;
    const int lines = static_cast<int>(state.range(0));
    int i = 1000;
    for (auto _ : state) {
        for (int n = 0; n < lines; ++n)
            scene.buffer->add(connection(++i));
        scene.model.setState(scene.shown, true);
    }
}
BENCHMARK(BM_ModelSyncTick)->ArgName("lines")->Arg(80)->Arg(800)->Unit(benchmark::kMicrosecond);

void BM_ChipToggleToRepaint(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)));
    LogFilter filter;
    for (auto _ : state) {
        filter.showDirect = !filter.showDirect;
        LogState next = scene.shown;
        next.filter = filter;
        next.buffer = filter.isDefault() ? scene.buffer : filteredBuffer(*scene.buffer, filter);
        scene.model.setState(next, true);
        scene.paint();
    }
}
BENCHMARK(BM_ChipToggleToRepaint)->ArgName("height")->Arg(700)->Arg(7000)->Unit(benchmark::kMillisecond);

void BM_PaintViewport(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)));
    for (auto _ : state)
        scene.paint();
}
BENCHMARK(BM_PaintViewport)->ArgName("height")->Arg(700)->Arg(7000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kaliro::logs
