// The rule form opened over a catalogue of 10,000 nodes, until both pickers hold their
// rows and the rule's node is chosen: the construction, the two store reads and the
// list models' reset. Run by hand from the release build: bin/rule_form_benchmark.
#include "app/base/app_directories.h"
#include "app/routing/views/rule_form/router_rule_form.h"
#include "app/store/bench/benchmark_database.h"
#include "app/store/migrations/default_data.h"

#include <QApplication>
#include <QComboBox>

#include <benchmark/benchmark.h>

namespace kaliro::routing {
namespace {

constexpr int kSelectors = 20;

// Both inserts are waited for, so every row is stored before the first form opens and no write
// overlaps the timed reads.
void fill(store::AppDatabase& db)
{
    QList<store::OutboundHandlersCompanion> nodes;
    for (int i = 0; i < store::bench::kNodes; ++i) {
        store::OutboundHandlersCompanion row;
        row.config = store::bench::catalogueNode(i);
        nodes << row;
    }
    store::DatabaseManagers(db).outboundHandlers().insertAll(nodes).waitForFinished();
    QList<store::HandlerSelectorsCompanion> selectors;
    for (int i = 0; i < kSelectors; ++i) {
        store::HandlerSelectorsCompanion row;
        row.name = QStringLiteral("selector %1").arg(i);
        row.config = store::SelectorConfig();
        selectors << row;
    }
    store::DatabaseManagers(db).handlerSelectors().insertAll(selectors).waitForFinished();
}

// The store is made and filled once, outside the timed loop. Each iteration builds a new form and
// also destroys it, so both count towards the figure.
void BM_RuleFormOpenWithPickersFilled(benchmark::State& state)
{
    QTemporaryDir dir;
    // Set before the store opens, because the default rows name files in the support directory.
    setAppSupportDirectory(dir.path());
    store::OpenHooks hooks = store::bench::benchmarkHooks(dir);
    hooks.insertDefaultData = [](sqlite3* handle) { store::insertDefaultData(handle); };
    store::AppDatabase db(hooks);
    fill(db);
    const store::DatabaseManagers managers(db);
    zuel::RuleConfig rule;
    rule.set_rulename("a node in the middle");
    // The tag is a number written as text: with 10,000 nodes it is "5000", so the chosen node lies
    // well inside the list.
    rule.set_outboundtag(std::to_string(store::bench::kNodes / 2));
    for (auto _ : state) {
        RouterRuleForm form(rule, managers);
        auto* nodes = form.findChild<QComboBox*>(QStringLiteral("nodePicker"));
        auto* selectors = form.findChild<QComboBox*>(QStringLiteral("selectorPicker"));
        // Each picker must hold one row more than was inserted here, and the node picker must also
        // have a current row. Waiting for events lets this thread sleep until something arrives
        // instead of spinning.
        while (nodes->count() < store::bench::kNodes + 1 || selectors->count() < kSelectors + 1 || nodes->currentIndex() < 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        benchmark::DoNotOptimize(nodes->currentText());
    }
}
// Real time is reported because CPU time would leave out what this thread spends asleep waiting
// for the pickers.
BENCHMARK(BM_RuleFormOpenWithPickersFilled)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kaliro::routing
