// A small domain set of N domains and a small IP set of N networks (N = 100,000 and ten
// times that) in a real store file with the configuration benchmarks' catalogue,
// offscreen, each figure next to plain SQLite doing the same rows in the same run:
// a file's parse reply imported (against a plain INSERT of its rows in one
// transaction), the entry list shown from its watch's delivery and again after one
// typed add (against a plain SELECT of the rows), the small-set form opened, the
// configuration build (against a plain SELECT of every row it reads) and the chips
// scrolled from top to bottom. `ui_gap_ms` is the longest the UI thread's event loop
// went without turning (a 1 ms timer) while a list or form was made, filled and laid
// out; `max_frame_ms` the longest frame of a scroll. Run by hand from the release
// build: bin/set_entries_bench.
#include "app/base/app_directories.h"
#include "app/core_control/config/bench/large_catalogue.h"
#include "app/core_control/config/store_config_reader.h"
#include "app/routing/views/sets/chip_flow_view.h"
#include "app/routing/views/sets/custom_entry_lists.h"
#include "app/routing/views/sets/set_forms.h"
#include "app/store/init_database.h"

#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QImage>
#include <QScrollBar>
#include <QThreadPool>
#include <QTimer>

#include <sqlite3.h>

#include <map>

using namespace kaliro;
using namespace kaliro::core_control::bench;

namespace {

using zuel::common::geo::CIDR;
using zuel::common::geo::Domain;

// The catalogue's mode routes "set 2" through a selector and "CN" direct, so the
// build uses both sets.
const QString kDomainSet = QStringLiteral("set 2");
const QString kIpSet = QStringLiteral("CN");
const QString kImportSet = QStringLiteral("imported");

// Entry `i`: the four domain types in turn; /24 networks from 11.0.0.0 up.
Domain domainOf(qint64 i, const char* suffix = ".example.com")
{
    Domain domain;
    domain.set_type(zuel::common::geo::DomainType(i % 4));
    domain.set_value("d" + std::to_string(i) + suffix);
    return domain;
}

CIDR network(quint32 address)
{
    const char bytes[4] = {char(address >> 24), char(address >> 16), char(address >> 8), char(address)};
    CIDR cidr;
    cidr.set_ip(bytes, 4);
    cidr.set_prefix(24);
    return cidr;
}
CIDR networkOf(qint64 i) { return network(0x0B000000u + quint32(i) * 256u); }
// Above every network of the set (a million reach 26.66.64.0): 200.1.x.0/24.
CIDR typedNetwork(qint64 i) { return network(0xC8010000u + quint32(i % 256) * 256u); }

// What differs between the two families.
struct Domains {
    using List = routing::CustomDomainList;
    using Form = routing::AtomicDomainSetForm;
    using Set = store::AtomicDomainSet;
    static constexpr routing::SetEntryFamily family = routing::SetEntryFamily::domain;
    static inline const QString& set = kDomainSet;
    static constexpr const char* table = "geo_domains";
    static constexpr const char* valueColumn = "geo_domain";
    static constexpr const char* setColumn = "domain_set_name";
    static const auto& repeated(const zuel::api::ParseClashRuleFileResponse& reply) { return reply.domains(); }
    static void addToReply(zuel::api::ParseClashRuleFileResponse& reply, qint64 i)
    {
        *reply.add_domains() = domainOf(i, ".imported.example");
    }
    static QFuture<void> import(routing::SetEntryList& list, const QList<Domain>& entries) { return list.importDomains(entries); }
    static QFuture<void> addTyped(routing::SetEntryList& list, qint64 i) { return list.addDomain(domainOf(i, ".typed.example")); }
    static bool isTyped(const QString& text) { return text.contains(QStringLiteral(".typed.")); }
    static store::GeoDomainsCompanion row(const QString& name, qint64 i)
    {
        store::GeoDomainsCompanion values;
        values.domainSetName = name;
        values.geoDomain = domainOf(i);
        return values;
    }
    static QFuture<qint64> clear(const store::DatabaseManagers& managers, const QString& name)
    {
        return managers.geoDomains().where([name](const auto& f) { return f.domainSetName == name; }).remove();
    }
};

struct Networks {
    using List = routing::CustomCidrList;
    using Form = routing::AtomicIpSetForm;
    using Set = store::AtomicIpSet;
    static constexpr routing::SetEntryFamily family = routing::SetEntryFamily::ip;
    static inline const QString& set = kIpSet;
    static constexpr const char* table = "cidrs";
    static constexpr const char* valueColumn = "cidr";
    static constexpr const char* setColumn = "ip_set_name";
    static const auto& repeated(const zuel::api::ParseClashRuleFileResponse& reply) { return reply.cidrs(); }
    static void addToReply(zuel::api::ParseClashRuleFileResponse& reply, qint64 i) { *reply.add_cidrs() = networkOf(i); }
    // Typed or imported, networks are written alike.
    static QFuture<void> import(routing::SetEntryList& list, const QList<CIDR>& entries) { return list.addCidrs(entries); }
    static QFuture<void> addTyped(routing::SetEntryList& list, qint64 i) { return list.addCidrs({typedNetwork(i)}); }
    static bool isTyped(const QString& text) { return text.startsWith(QStringLiteral("200.1.")); }
    static store::CidrsCompanion row(const QString& name, qint64 i)
    {
        store::CidrsCompanion values;
        values.ipSetName = name;
        values.cidr = networkOf(i);
        return values;
    }
    static QFuture<qint64> clear(const store::DatabaseManagers& managers, const QString& name)
    {
        return managers.cidrs().where([name](const auto& f) { return f.ipSetName == name; }).remove();
    }
};

// What the add dialog hands the list: the reply's entries as a list.
template <typename Family>
auto entriesOf(const zuel::api::ParseClashRuleFileResponse& reply)
{
    const auto& entries = Family::repeated(reply);
    return QList<std::decay_t<decltype(*entries.begin())>>(entries.begin(), entries.end());
}

template <typename Family>
std::unique_ptr<routing::CustomEntryList> entryList(const routing::SetListServices& services)
{
    return std::make_unique<typename Family::List>(services, Family::set, true, false);
}

template <typename Family>
std::unique_ptr<QWidget> setForm(const store::DatabaseManagers& managers)
{
    typename Family::Set set;
    set.name = Family::set;
    return std::make_unique<typename Family::Form>(set, managers);
}

// Sleeps between events, as the application's event loop does: spinning would take a
// core from the threads the list waits for. What the condition waits for comes as an
// event (a delivery, a continuation); the gap meter's timer wakes it every millisecond.
template <typename Done>
void processUntil(Done done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// What the pool still does for the last iteration (freeing its rows and items) ends
// before the next one starts.
void waitForIdlePool() { QThreadPool::globalInstance()->waitForDone(); }

// A watcher's event wakes the loop when the future ends on another thread.
template <typename T>
T waitFor(QFuture<T> future)
{
    QFutureWatcher<T> watcher;
    watcher.setFuture(future);
    processUntil([&] { return future.isFinished(); });
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        return future.result();
}

// The catalogue with both sets filled to `size` entries, one store file per size.
struct SetStore {
    explicit SetStore(qint64 size) : setting(dir)
    {
        setAppSupportDirectory(setting.environment.supportDirectory());
        store::OpenHooks hooks = store::applicationOpenHooks();
        hooks.databasePath = [path = setting.environment.databaseFilePath()] { return path; };
        hooks.temporaryDirectory = [path = dir.path()] { return path; };
        db = std::make_unique<store::AppDatabase>(hooks);
        fillCatalogue(*db);
        store::AtomicDomainSetsCompanion imported;
        imported.name = kImportSet;
        waitFor(managers().atomicDomainSets().insert(imported));
        store::AtomicIpSetsCompanion importedIps;
        importedIps.name = kImportSet;
        waitFor(managers().atomicIpSets().insert(importedIps));
        fill<Domains>(size);
        fill<Networks>(size);
    }
    template <typename Family>
    void fill(qint64 size)
    {
        QList<decltype(Family::row(QString(), 0))> rows;
        rows.reserve(size);
        for (qint64 i = 0; i < size; ++i)
            rows << Family::row(Family::set, i);
        (void)waitFor(db->transaction([&rows](store::Connection& c) {
            c.insertAll(rows);
            return 0;
        }));
    }
    store::DatabaseManagers managers() const { return store::managers(*db); }

    QTemporaryDir dir;
    BenchmarkSetting setting;
    std::unique_ptr<store::AppDatabase> db;
};

SetStore& storeOf(qint64 size)
{
    static std::map<qint64, std::unique_ptr<SetStore>> stores;
    std::unique_ptr<SetStore>& entry = stores[size];
    if (!entry)
        entry = std::make_unique<SetStore>(size);
    return *entry;
}

routing::SetListServices services(const SetStore& store) { return {store.managers(), {}, {}, {}}; }

// The longest time the UI thread's event loop did not turn, while it lives.
class UiGapMeter {
public:
    UiGapMeter()
    {
        m_ticks.setInterval(1);
        QObject::connect(&m_ticks, &QTimer::timeout, [this] { m_longest = std::max(m_longest, m_since.restart()); });
        m_since.start();
        m_ticks.start();
    }
    void restart()
    {
        m_longest = 0;
        m_since.restart();
    }
    qint64 longest() { return std::max(m_longest, m_since.elapsed()); }

private:
    QTimer m_ticks;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

// The list view lays its chips out in batches, one per turn of the event loop, on a
// timer of its own: laid out when it has none left.
void waitForLayout(QAbstractItemView& view)
{
    QElapsedTimer cap;
    cap.start();
    int idle = 0;
    while (idle < 3 && cap.elapsed() < 60'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        idle = QAbstractEventDispatcher::instance()->registeredTimers(&view).isEmpty() ? idle + 1 : 0;
    }
}

void paint(QWidget& widget)
{
    QImage frame(widget.size(), QImage::Format_ARGB32_Premultiplied);
    widget.render(&frame);
    benchmark::DoNotOptimize(frame.bits());
}

// A parse reply of `size` entries turned into rows of a set (the add dialog's import).
template <typename Family>
void BM_Import(benchmark::State& state)
{
    SetStore& store = storeOf(state.range(0));
    zuel::api::ParseClashRuleFileResponse reply;
    for (qint64 i = 0; i < state.range(0); ++i)
        Family::addToReply(reply, i);
    routing::SetEntryList list(std::is_same_v<Family, Domains> ? routing::SetEntryFamily::domain : routing::SetEntryFamily::ip,
                               store.managers(), {}, kImportSet);
    for (auto _ : state) {
        waitFor(Family::import(list, entriesOf<Family>(reply)));
        state.PauseTiming();
        // The list's watch reads the set again after the import and after the clear;
        // both have ended before the next import, which would otherwise wait for them.
        processUntil([&] { return list.model().rowCount() >= state.range(0); });
        waitFor(Family::clear(store.managers(), kImportSet));
        processUntil([&] { return list.model().rowCount() <= 4; });
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same rows by a plain INSERT in one transaction.
template <typename Family>
void BM_PlainInsert(benchmark::State& state)
{
    SetStore& store = storeOf(state.range(0));
    zuel::api::ParseClashRuleFileResponse reply;
    for (qint64 i = 0; i < state.range(0); ++i)
        Family::addToReply(reply, i);
    const std::string set = kImportSet.toStdString();
    const std::string sql =
        std::string("INSERT INTO ") + Family::table + " (" + Family::valueColumn + ", " + Family::setColumn + ") VALUES (?, ?)";
    for (auto _ : state) {
        waitFor(store.db->run([&](store::Connection& c) {
            sqlite3* handle = c.handle();
            sqlite3_stmt* statement = nullptr;
            sqlite3_exec(handle, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr);
            for (const auto& entry : Family::repeated(reply)) {
                const std::string bytes = entry.SerializeAsString();
                sqlite3_bind_blob(statement, 1, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(statement, 2, set.data(), int(set.size()), SQLITE_STATIC);
                if (sqlite3_step(statement) != SQLITE_DONE)
                    std::abort();
                sqlite3_reset(statement);
            }
            sqlite3_finalize(statement);
            sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
        }));
        state.PauseTiming();
        waitFor(Family::clear(store.managers(), kImportSet));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Steps through a plain SELECT (its one parameter bound to `bound`), each column's
// bytes copied out as a reader keeps them; the rows read.
qint64 readPlainly(sqlite3* handle, const std::string& sql, const std::string& bound = {})
{
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr);
    if (!bound.empty())
        sqlite3_bind_text(statement, 1, bound.data(), int(bound.size()), SQLITE_STATIC);
    std::vector<std::string> values;
    qint64 rows = 0;
    for (; sqlite3_step(statement) == SQLITE_ROW; ++rows)
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            const void* value = sqlite3_column_blob(statement, column);
            values.emplace_back(value ? static_cast<const char*>(value) : "", std::size_t(sqlite3_column_bytes(statement, column)));
        }
    sqlite3_finalize(statement);
    return rows;
}

// A plain SELECT of the set's rows.
template <typename Family>
void BM_PlainRead(benchmark::State& state)
{
    SetStore& store = storeOf(state.range(0));
    const std::string sql = std::string("SELECT id, ") + Family::valueColumn + ", " + Family::setColumn + " FROM " + Family::table +
                            " WHERE " + Family::setColumn + " = ?";
    for (auto _ : state)
        if (waitFor(store.db->run([&](store::Connection& c) { return readPlainly(c.handle(), sql, Family::set.toStdString()); })) <
            state.range(0))
            state.SkipWithError("rows missing");
}

// A widget showing `rows` entries in `view`, shown at `size` once they arrived.
struct Shown {
    std::unique_ptr<QWidget> widget;
    QAbstractItemView* view;
};
Shown show(Shown shown, QSize size, qint64 rows)
{
    shown.widget->resize(size);
    shown.widget->show();
    processUntil([&] { return shown.view->model()->rowCount() >= rows; });
    return shown;
}

template <typename Family>
Shown listOf(SetStore& store)
{
    std::unique_ptr<routing::CustomEntryList> list = entryList<Family>(services(store));
    QAbstractItemView* view = &list->view();
    return {std::move(list), view};
}

template <typename Family>
Shown formOf(SetStore& store)
{
    std::unique_ptr<QWidget> form = setForm<Family>(store.managers());
    QAbstractItemView* view = form->findChild<routing::ChipFlowView*>();
    return {std::move(form), view};
}

// From `make` to its first frame painted with the delivered entries.
void measureShown(benchmark::State& state, QSize size, const std::function<Shown()>& make)
{
    UiGapMeter gap;
    qint64 longestGap = 0;
    for (auto _ : state) {
        gap.restart();
        Shown shown = show(make(), size, state.range(0));
        paint(*shown.widget);
        state.PauseTiming();
        waitForLayout(*shown.view);
        longestGap = std::max(longestGap, gap.longest());
        shown.widget.reset();
        waitForIdlePool();
        state.ResumeTiming();
    }
    state.counters["ui_gap_ms"] = double(longestGap);
}

// The store file is made before the first timed iteration, when a filter runs this first.
template <typename Family>
void BM_ListShown(benchmark::State& state)
{
    SetStore& store = storeOf(state.range(0));
    measureShown(state, {1000, 700}, [&] { return listOf<Family>(store); });
}

// From one typed entry to the shown list painted with it.
template <typename Family>
void BM_ListAfterTypedAdd(benchmark::State& state)
{
    Shown list = show(listOf<Family>(storeOf(state.range(0))), {1000, 700}, state.range(0));
    waitForLayout(*list.view);
    const int shown = list.view->model()->rowCount();
    routing::SetEntryList& entries = static_cast<routing::CustomEntryList&>(*list.widget).entries();
    UiGapMeter gap;
    qint64 longestGap = 0;
    qint64 typed = state.range(0);
    for (auto _ : state) {
        gap.restart();
        waitFor(Family::addTyped(entries, typed));
        processUntil([&] { return list.view->model()->rowCount() == shown + 1; });
        paint(*list.widget);
        state.PauseTiming();
        waitForLayout(*list.view);
        longestGap = std::max(longestGap, gap.longest());
        const auto& items = entries.model().items();
        const auto added =
            std::find_if(items.begin(), items.end(), [](const routing::EntryItem& item) { return Family::isTyped(item.text); });
        if (added == items.end()) {
            state.SkipWithError("typed entry not listed");
            break;
        }
        waitFor(entries.removeEntry(added->id));
        processUntil([&] { return list.view->model()->rowCount() == shown; });
        // The watch's readings after the add and the delete delivered, so the next add
        // does not wait behind them on the store's thread.
        waitFor(storeOf(state.range(0)).db->run([](store::Connection&) {}));
        QCoreApplication::processEvents();
        waitForIdlePool();
        waitForLayout(*list.view);
        ++typed;
        state.ResumeTiming();
    }
    state.counters["ui_gap_ms"] = double(longestGap);
}

// The small-set form, from made to its first frame with every entry in it.
template <typename Family>
void BM_FormOpened(benchmark::State& state)
{
    SetStore& store = storeOf(state.range(0));
    measureShown(state, {600, 900}, [&] { return formOf<Family>(store); });
}

// The whole list scrolled from top to bottom in 400 frames, each painted (a frame:
// the scroll bar moved and the view painted into the window's backing store).
template <typename Family>
void BM_ChipsScrolled(benchmark::State& state)
{
    Shown list = show(listOf<Family>(storeOf(state.range(0))), {1000, 700}, state.range(0));
    waitForLayout(*list.view);
    QScrollBar* bar = list.view->verticalScrollBar();
    constexpr int kFrames = 400;
    qint64 longestFrame = 0;
    for (auto _ : state) {
        for (int frame = 1; frame <= kFrames; ++frame) {
            QElapsedTimer clock;
            clock.start();
            bar->setValue(int(qint64(bar->maximum()) * frame / kFrames));
            // Painted at once, as the event loop paints a scrolled view.
            list.view->viewport()->repaint();
            longestFrame = std::max(longestFrame, clock.nsecsElapsed());
        }
        state.PauseTiming();
        bar->setValue(0);
        state.ResumeTiming();
    }
    state.counters["max_frame_ms"] = double(longestFrame) / 1e6;
    state.counters["scroll_px"] = double(bar->maximum());
}

// The configuration build of the catalogue's mode, both sets at their size included.
void BM_BuildConfigWithSets(benchmark::State& state)
{
    SetStore& store = storeOf(state.range(0));
    core_control::CoreConfigBuilder builder(std::make_shared<core_control::StoreConfigReader>(*store.db), store.setting.prefs,
                                            store.setting.environment, store.setting.wintun);
    measureBuilds(state, builder);
}

// A plain SELECT of every row of the tables the build reads.
void BM_PlainReadOfBuildRows(benchmark::State& state)
{
    SetStore& store = storeOf(state.range(0));
    static const char* const tables[] = {"custom_route_modes",
                                         "dns_servers",
                                         "dns_records",
                                         "cidrs",
                                         "atomic_ip_sets",
                                         "great_ip_sets",
                                         "geo_domains",
                                         "atomic_domain_sets",
                                         "great_domain_sets",
                                         "apps",
                                         "app_sets",
                                         "handler_selectors",
                                         "selector_handler_relations",
                                         "selector_handler_group_relations",
                                         "selector_subscription_relations",
                                         "outbound_handlers"};
    for (auto _ : state)
        benchmark::DoNotOptimize(waitFor(store.db->run([](store::Connection& c) {
            qint64 rows = 0;
            for (const char* table : tables)
                rows += readPlainly(c.handle(), std::string("SELECT * FROM ") + table);
            return rows;
        })));
}

// A delivery's items made from the rows and their chips measured (on a pool thread),
// and the model given them on the UI thread (all new, and again with one more).
void BM_DomainItemsApplied(benchmark::State& state)
{
    QList<store::GeoDomain> rows;
    for (qint64 i = 0; i < state.range(0); ++i)
        rows << store::GeoDomain{i + 1, domainOf(i), kDomainSet};
    const routing::MeasureEntryItems measure = routing::ChipFlowView().measure();
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QList<routing::EntryItem> items = routing::domainEntryItems(rows);
        state.counters["items_ms"] = double(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        measure(items);
        state.counters["measure_ms"] = double(clock.nsecsElapsed()) / 1e6;
        routing::EntryItemModel model;
        clock.restart();
        model.setItems(items);
        state.counters["first_ms"] = double(clock.nsecsElapsed()) / 1e6;
        items.insert(items.size() / 2, routing::EntryItem{routing::EntryItemKind::entry, 1, -1, QStringLiteral("typed"), {}});
        clock.restart();
        model.setItems(items);
        state.counters["one_more_ms"] = double(clock.nsecsElapsed()) / 1e6;
    }
}
BENCHMARK(BM_DomainItemsApplied)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr qint64 kSize = 100'000;

#define KALIRO_SET_BENCHMARK(name, family)                                                                                                 \
    BENCHMARK_TEMPLATE(name, family)->Arg(kSize)->Arg(10 * kSize)->Unit(benchmark::kMillisecond)->UseRealTime()

// Grouped by size, so each store file is made once.
KALIRO_SET_BENCHMARK(BM_Import, Domains);
KALIRO_SET_BENCHMARK(BM_PlainInsert, Domains);
KALIRO_SET_BENCHMARK(BM_Import, Networks);
KALIRO_SET_BENCHMARK(BM_PlainInsert, Networks);
KALIRO_SET_BENCHMARK(BM_ListShown, Domains);
KALIRO_SET_BENCHMARK(BM_ListAfterTypedAdd, Domains);
KALIRO_SET_BENCHMARK(BM_PlainRead, Domains);
KALIRO_SET_BENCHMARK(BM_ListShown, Networks);
KALIRO_SET_BENCHMARK(BM_ListAfterTypedAdd, Networks);
KALIRO_SET_BENCHMARK(BM_PlainRead, Networks);
KALIRO_SET_BENCHMARK(BM_FormOpened, Domains);
KALIRO_SET_BENCHMARK(BM_FormOpened, Networks);
KALIRO_SET_BENCHMARK(BM_ChipsScrolled, Domains);
KALIRO_SET_BENCHMARK(BM_ChipsScrolled, Networks);
BENCHMARK(BM_BuildConfigWithSets)->Arg(kSize)->Arg(10 * kSize)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainReadOfBuildRows)->Arg(kSize)->Arg(10 * kSize)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
