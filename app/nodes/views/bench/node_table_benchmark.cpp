// The node table over 10,000 rows, the size a large subscription set reaches: a model
// reset (new columns), one changed row (a test result), and painting a 1000 by 700
// viewport. Run by hand from the release build: bin/node_table_benchmark (it sets
// the offscreen platform itself).
#include "app/nodes/views/node_table_model.h"
#include "app/nodes/views/node_table_view.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace kaliro::nodes {
namespace {

constexpr int kRows = 10'000;
const QList<Col> kWide{Col::countryIcon, Col::remark, Col::address, Col::protocol, Col::usable, Col::ping, Col::speed, Col::active};
const QList<Col> kNarrow{Col::countryIcon, Col::remarkProtocol, Col::usable, Col::speed, Col::active};

NodeRows catalogue()
{
    const char* countries[] = {"jp", "sg", "tw", "us", "de", ""};
    NodeRows rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        store::HandlerConfig config;
        config.mutable_outbound()->set_tag("node " + std::to_string(i) + " of a long subscription name");
        config.mutable_outbound()->set_address("127.0.0." + std::to_string(i % 250 + 1));
        config.mutable_outbound()->set_port(static_cast<uint32_t>(1000 + i));
        store::OutboundHandler node(config);
        node.id = i + 1;
        node.countryCode = QString::fromLatin1(countries[i % 6]);
        node.ok = i % 3 - 1;
        node.ping = i % 3 == 2 ? 40 + i % 300 : 0;
        node.speed = (i * 37) % 1000 * 0.25;
        node.selected = i == 3;
        rows << makeRow(std::move(node));
    }
    return rows;
}

// A table the size of the benchmark's viewport, filled and shown offscreen.
struct Table {
    Table() : rows(catalogue())
    {
        view.resize(1000, 700);
        view.nodeModel().setInputs({rows, kWide, 0, true, ProxySelectorMode::manual, 1000.0});
        view.layOutColumns(1000.0, false);
        view.show();
        QApplication::processEvents();
    }
    NodeTableView view{NodeListActions{}};
    NodeRows rows;
};

void BM_ModelReset(benchmark::State& state)
{
    Table table;
    bool narrow = false;
    for (auto _ : state) {
        narrow = !narrow;
        table.view.nodeModel().setInputs({table.rows, narrow ? kNarrow : kWide, 0, true, ProxySelectorMode::manual, 1000.0});
    }
}
BENCHMARK(BM_ModelReset)->Unit(benchmark::kMillisecond);

void BM_OneRowChange(benchmark::State& state)
{
    Table table;
    NodeRows rows = table.rows;
    qint64 ping = 0;
    for (auto _ : state) {
        state.PauseTiming();
        store::OutboundHandler node = *rows[kRows / 2];
        node.ok = 1;
        node.ping = ++ping;
        rows[kRows / 2] = makeRow(std::move(node));
        state.ResumeTiming();
        table.view.nodeModel().setInputs({rows, kWide, 0, true, ProxySelectorMode::manual, 1000.0});
    }
}
BENCHMARK(BM_OneRowChange)->Unit(benchmark::kMicrosecond);

void BM_PaintViewport(benchmark::State& state)
{
    Table table;
    QImage image(table.view.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        table.view.render(&painter);
    }
}
BENCHMARK(BM_PaintViewport)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kaliro::nodes
