// The node table over 10,000 rows, the size a large subscription set reaches: a model
// reset (new columns), one changed row (a test result), painting a 1000 by 700
// viewport, and a user's click on the Nodes page (a sort, select all) to the rows
// painted. Run by hand from the release build: bin/node_table_benchmark (it sets the
// offscreen platform itself).
#include "app/nodes/node_list/node_sort.h"
#include "app/nodes/views/node_table_header.h"
#include "app/nodes/views/node_table_model.h"
#include "app/nodes/views/node_table_view.h"
#include "app/nodes/views/nodes_page.h"
#include "app/nodes/views/sort_header_cell.h"
#include "app/store/dao/node_values.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QToolButton>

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

// Notes when the watched widget has been painted.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* widget) { widget->installEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// The Nodes page 1280 wide over 10,000 rows; its events are answered as the node
// list answers them (a sorted or all-marked list, published on the page's stream).
struct Page {
    Page() : rows(catalogue())
    {
        layout.width = 1280;
        NodeListActions actions;
        actions.post = [this](NodeListEvent event) { answer(event); };
        state.nodes = rows;
        state.multiSelect = true;
        nodeList.publish(state);
        page = std::make_unique<NodesPage>(actions, nodeList, proxy, layout, AddNodesButtonFactory{}, AskText{});
        page->resize(1280, 800);
        page->show();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    void answer(const NodeListEvent& event)
    {
        if (const auto* sort = std::get_if<SortEvent>(&event)) {
            state.sort = sort->sort;
            state.nodes = sortNodes(state.nodes, sort->sort, 0);
        } else if (std::holds_alternative<CheckAllEvent>(event) || std::holds_alternative<MultiSelectEvent>(event)) {
            const bool mark = std::holds_alternative<CheckAllEvent>(event);
            for (NodeRow& row : state.nodes)
                row = makeRow(store::copyWith(*row, {.marked = mark}));
        }
        nodeList.publish(state);
    }
    // Clicks the widget and runs the event loop until the rows have been painted.
    double clickToPaintMs(QWidget* target)
    {
        PaintWatch watch(page->table().viewport());
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(target, Qt::LeftButton);
        while (!watch.painted && clock.elapsed() < 2000)
            QApplication::processEvents(QEventLoop::AllEvents);
        return static_cast<double>(clock.nsecsElapsed()) / 1e6;
    }

    NodeRows rows;
    LayoutModel layout;
    NodeListState state;
    ReplayStream<NodeListState> nodeList;
    ReplayStream<core_control::ProxyState> proxy{core_control::ProxyState{}};
    std::unique_ptr<NodesPage> page;
};

// Time from a click on the Remark title to the sorted rows painted; each run reverses
// the sort.
void BM_SortClickToPaint(benchmark::State& state)
{
    Page page;
    for (auto _ : state) {
        SortHeaderCell* remark = nullptr;
        for (SortHeaderCell* cell : page.page->header().findChildren<SortHeaderCell*>())
            if (cell->column() == Col::remark)
                remark = cell;
        state.SetIterationTime(page.clickToPaintMs(remark) / 1e3);
    }
}
BENCHMARK(BM_SortClickToPaint)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// Time from a click on the check-all title to the marked rows painted; between runs
// the marks are cleared (not timed).
void BM_SelectAllClickToPaint(benchmark::State& state)
{
    Page page;
    for (auto _ : state) {
        auto* checkAll = page.page->header().findChild<QToolButton*>(QStringLiteral("checkAll"));
        state.SetIterationTime(page.clickToPaintMs(checkAll) / 1e3);
        state.PauseTiming();
        page.answer(MultiSelectEvent{true});
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SelectAllClickToPaint)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

}  // namespace
}  // namespace kaliro::nodes
