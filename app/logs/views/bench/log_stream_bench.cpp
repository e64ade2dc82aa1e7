// The connection log end to end: the development core, started by a real
// CoreController in this process, streams records over mutual TLS at a set rate for
// 10 s to a connected LogController, with the log page shown offscreen at 1000×700.
// The records: every route has a destination of its own; half of them are followed
// by their session error; handler names are shown, and one tag in ten names no node
// (such a name is kept nowhere, so the store is asked again). With `filter:1` the Direct
// chip is off: the records go through the filtered view. Counters:
//   stall_ms       longest gap of a 1 ms timer on the UI thread while the stream ran
//   busy_ms        the longest UI-thread CPU time within such a gap: the work that held
//                  the loop, without the waits for a core on a loaded machine
//   queued_ms      the run-queue wait within the longest gap: the UI thread runnable but
//                  not running, from the scheduler's own count (/proc schedstat)
//   unqueued_ms    the longest gap less its run-queue wait: the gap a thread that never
//                  waited for a CPU would have seen (its work and any waits of its own)
//   ui_queued      the UI thread's run-queue wait over the wall time of the run
//   long_gaps      how many gaps were over 16 ms
//   out_of_order   new rows of routes sent before one already shown
//   skipped        routes never shown: more arrived within one frame than the buffer holds
//   unmerged       session errors missing from their entry in the final buffer
//   last_ms        the last route sent to its row in the list
//   worst_ms       the longest of those times over every shown route
//   frame_gap_ms   the shortest time between two model updates (one per frame: ≥ ~16)
//   ui_cpu         the UI thread's CPU time over the wall time of the run
// BM_ProbeAlone is the probe on an idle UI thread for as long: the machine's own gaps.
// With `own_cpu:1` the UI thread has the first CPU of the process's affinity to itself
// and every other thread of the process (the core's, gRPC's, the store's, the sender)
// the rest; `shared` counts the threads found on the UI thread's CPU at the end.
// Run by hand from the release build: bin/log_stream_bench.
#include "app/base/app_directories.h"
#include "app/base/preference_store.h"
#include "app/core_control/config/core_config_builder.h"
#include "app/core_control/config/tests/config_test_doubles.h"
#include "app/core_control/controller/core_controller.h"
#include "app/core_control/library/core_library_bindings.h"
#include "app/core_control/paths/system_facts.h"
#include "app/core_control/runner/elvo_windows_impl.h"
#include "app/logs/log_controller.h"
#include "app/logs/testing/prepared_log.h"
#include "app/logs/views/log_entry_model.h"
#include "app/logs/views/log_page.h"
#include "app/store/app_database.h"
#include "app/store/dao/outbound_handler_dao.h"
#include "platform/core_library/testing/dev_core_handle.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kaliro::logs {
namespace {

using namespace std::chrono_literals;
using zuel::userlogger::UserLogMessage;

constexpr int kNodes = 20;
constexpr auto kRun = 10s;

qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The calling thread's run-queue wait so far: the scheduler's second figure in
// /proc/thread-self/schedstat (time runnable but waiting for a CPU). The file stays open,
// bound to the thread that opened it.
class RunQueueWait {
public:
    RunQueueWait() : m_fd(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC))
    {
        if (m_fd < 0)
            throw std::runtime_error("no schedstat for this thread");
    }
    ~RunQueueWait() { ::close(m_fd); }
    RunQueueWait(const RunQueueWait&) = delete;
    RunQueueWait& operator=(const RunQueueWait&) = delete;

    qint64 ns() const
    {
        char text[128];
        const ssize_t read = ::pread(m_fd, text, sizeof text, 0);
        if (read <= 0)
            return 0;
        const char* begin = text;
        const char* end = begin + read;
        const char* field = std::find(begin, end, ' ');  // after the time on a CPU
        qint64 queued = 0;
        if (field != end)
            std::from_chars(field + 1, end, queued);
        return queued;
    }

private:
    int m_fd;
};

// Gives the calling (UI) thread the first CPU of the process's affinity and every
// other thread of the process the rest, until it goes; the caller then has them all
// again. `others` is for the threads made meanwhile.
class UiCpu {
public:
    UiCpu()
    {
        CPU_ZERO(&m_all);
        sched_getaffinity(0, sizeof m_all, &m_all);
        if (CPU_COUNT(&m_all) < 2)
            throw std::runtime_error("own_cpu needs at least two CPUs");
        int first = 0;
        while (!CPU_ISSET(first, &m_all))
            ++first;
        cpu_set_t ui;
        CPU_ZERO(&ui);
        CPU_SET(first, &ui);
        others = m_all;
        CPU_CLR(first, &others);
        const pid_t self = gettid();
        for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (const pid_t tid = task.toInt(); tid != self)
                sched_setaffinity(tid, sizeof others, &others);
        sched_setaffinity(0, sizeof ui, &ui);
    }
    ~UiCpu() { sched_setaffinity(0, sizeof m_all, &m_all); }
    UiCpu(const UiCpu&) = delete;
    UiCpu& operator=(const UiCpu&) = delete;

    cpu_set_t others;

private:
    cpu_set_t m_all;
};

// The threads other than the caller whose affinity includes the caller's only CPU.
int threadsSharingUiCpu()
{
    cpu_set_t ui;
    sched_getaffinity(0, sizeof ui, &ui);
    int shared = 0;
    const pid_t self = gettid();
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        cpu_set_t theirs;
        const pid_t tid = task.toInt();
        if (tid == self || sched_getaffinity(tid, sizeof theirs, &theirs) != 0)
            continue;
        CPU_AND(&theirs, &theirs, &ui);
        shared += CPU_COUNT(&theirs) > 0 ? 1 : 0;
    }
    return shared;
}

qint64 nowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Runs the event loop until `done` holds; throws after `limit`.
void waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limit.count())
            throw std::runtime_error("the log bench waited too long");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

template <typename T>
T wait(QFuture<T> future)
{
    waitUntil([&] { return future.isFinished(); });
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();  // rethrows a failure
    else
        return future.result();
}

// Real loopback ports: the development core binds the ports it is given.
class LoopbackEnvironment : public core_control::testing::TestEnvironment {
public:
    using TestEnvironment::TestEnvironment;
    int freeLoopbackPort() override { return core_control::freeLoopbackPort(); }
};

// The records of one run and what was seen of them. A route's session id is its
// position among the routes (from 1); its tag follows from it.
class Script {
public:
    Script(int recordsPerSecond, std::vector<qint64> nodeIds) : m_nodes(std::move(nodeIds))
    {
        const int total = recordsPerSecond * static_cast<int>(kRun.count());
        quint32 sid = 0;
        while (static_cast<int>(m_records.size()) < total) {
            ++sid;
            UserLogMessage route;
            auto* r = route.mutable_routemessage();
            r->set_dst("host-" + std::to_string(sid) + ".example.com:443");
            r->set_tag(tag(sid));
            r->set_sid(sid);
            r->set_selectortag("代理");
            r->set_network("tcp");
            m_records.push_back({route.SerializeAsString(), sid});
            if (hasSessionError(sid)) {
                UserLogMessage end;
                auto* e = end.mutable_sessionerror();
                e->set_sid(sid);
                e->set_up(512);
                e->set_down(sid % 20 == 0 ? 0 : 40960);
                m_records.push_back({end.SerializeAsString(), 0});
            }
        }
        // The run ends with a route that every filter shows.
        ++sid;
        while (!shownUnderAnyFilter(sid))
            ++sid;
        UserLogMessage last;
        last.mutable_routemessage()->set_dst("last.example.com:443");
        last.mutable_routemessage()->set_tag(tag(sid));
        last.mutable_routemessage()->set_sid(sid);
        m_records.push_back({last.SerializeAsString(), sid});
        m_lastSid = sid;
        m_sent = std::vector<std::atomic<qint64>>(sid + 1);
    }

    std::string tag(quint32 sid) const
    {
        switch (sid % 10) {
        case 0: return "990000";  // names no node
        case 1:
        case 2:
        case 3: return "direct";
        case 9: return std::to_string(m_nodes[sid % kNodes]) + "-" + std::to_string(m_nodes[(sid / 10) % kNodes]);
        default: return std::to_string(m_nodes[sid % kNodes]);
        }
    }
    static bool hasSessionError(quint32 sid) { return sid % 2 == 0; }
    static bool shownUnderAnyFilter(quint32 sid) { return sid % 10 > 3; }
    quint32 lastSid() const { return m_lastSid; }

    // Sends every record at its time: `perSecond` spread evenly, in bursts of 1 ms.
    void send(devcore::testing::DevCoreHandle& core, int perSecond)
    {
        const qint64 start = nowNs();
        std::size_t next = 0;
        while (next < m_records.size()) {
            const auto due = static_cast<std::size_t>((nowNs() - start) * perSecond / 1'000'000'000);
            for (; next < m_records.size() && next <= due; ++next) {
                const Record& record = m_records[next];
                if (record.routeSid)
                    m_sent[record.routeSid].store(nowNs(), std::memory_order_release);
                core.emitUserLog(record.bytes);
            }
            std::this_thread::sleep_for(1ms);
        }
    }
    qint64 sentAt(quint32 sid) const { return m_sent[sid].load(std::memory_order_acquire); }

private:
    struct Record {
        std::string bytes;
        quint32 routeSid;  // 0 for a session error
    };
    std::vector<qint64> m_nodes;
    std::vector<Record> m_records;
    std::vector<std::atomic<qint64>> m_sent;
    quint32 m_lastSid = 0;
};

// The application's pieces over the development core: a store file with the nodes the
// tags name, a controller that starts the core, the log controller, the page shown.
class StreamBench {
public:
    StreamBench()
        : m_environment(m_dir.filePath(QStringLiteral("support"))),
          m_reader(std::make_shared<core_control::testing::InMemoryStoreReader>(m_environment.simplifiedGeositeFilePath(),
                                                                                m_environment.simplifiedGeoipFilePath())),
          m_prefs(std::make_shared<PreferencesFile>(m_dir.filePath(QStringLiteral("preferences.json")), QJsonObject{})),
          m_builder(m_reader, m_prefs, m_environment, m_wintun)
    {
        QDir().mkpath(m_environment.supportDirectory());
        setAppSupportDirectory(m_environment.supportDirectory());
        m_environment.writeStaticGeo();
        m_devCore.reset();
        store::OpenHooks hooks;
        hooks.databasePath = [path = m_dir.filePath(QStringLiteral("zuel_database.sqlite"))] { return path; };
        hooks.temporaryDirectory = [path = m_dir.path()] { return path; };
        hooks.migrateSchema = [](sqlite3*, int) {};
        hooks.upgradeDropsSecrets = [](int) { return false; };
        hooks.insertDefaultData = [](sqlite3*) {};
        m_database = std::make_unique<store::AppDatabase>(std::move(hooks));
        for (int i = 0; i < kNodes; ++i)
            m_nodeIds.push_back(insertNode(QStringLiteral("Node %1 · a name as long as a subscription's").arg(i)));

        // The filtering platform's mode changes nothing on the host.
        m_prefs.setInboundMode(InboundMode::wfp);
        m_prefs.setEnableLog(true);
        m_prefs.setShowHandler(true);
        m_prefs.setShowApp(true);
        m_runner = std::make_unique<core_control::ElvoWindowsImpl>(
            std::make_shared<core_control::CoreLibraryBindings>(m_devCore.resolver()), [] { return QtFuture::makeReadyFuture(false); });
        m_runner->pollOnce();
        core_control::CoreControllerOptions options;
        options.runningAsAdmin = [] { return false; };
        options.configFilePath = [this] { return QDir(m_environment.supportDirectory()).filePath(QStringLiteral("config")); };
        m_core = std::make_unique<core_control::CoreController>(*m_runner, m_builder, m_prefs, *m_database, std::move(options));
        m_log = std::make_unique<LogController>(m_prefs, *m_runner, *m_core, store::OutboundHandlerDao(*m_database));

        m_window.resize(1000, 700);
        auto* layout = new QVBoxLayout(&m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        m_page = new LogPage(*m_log, m_rules, &m_window);
        layout->addWidget(m_page);
        m_window.show();

        wait(m_core->start());
        UserLogMessage ignored;
        ignored.mutable_errormessage()->set_message("probe");
        waitUntil([&] { return m_log->streamOpen() && m_devCore.emitUserLog(ignored.SerializeAsString()) >= 1; });
    }
    ~StreamBench()
    {
        m_log->close();
        m_core->setExiting();
        wait(m_core->stop());
    }

    const std::vector<qint64>& nodeIds() const { return m_nodeIds; }
    devcore::testing::DevCoreHandle& devCore() { return m_devCore; }
    LogController& log() { return *m_log; }
    LogEntryModel& model() { return m_page->model(); }

private:
    qint64 insertNode(const QString& name)
    {
        store::OutboundHandler node;
        zuel::HandlerConfig config;
        config.mutable_outbound()->set_tag(name.toStdString());
        config.mutable_outbound()->set_address("127.0.0.1");
        config.mutable_outbound()->set_port(9);
        node.config = config;
        return wait(store::OutboundHandlerDao(*m_database).insertNode(node)).id;
    }

    QTemporaryDir m_dir;
    devcore::testing::DevCoreHandle m_devCore;
    LoopbackEnvironment m_environment;
    std::shared_ptr<core_control::testing::InMemoryStoreReader> m_reader;
    PreferenceStore m_prefs;
    core_control::testing::FakeWintun m_wintun;
    core_control::CoreConfigBuilder m_builder;
    std::unique_ptr<store::AppDatabase> m_database;
    std::vector<qint64> m_nodeIds;
    std::unique_ptr<core_control::ElvoWindowsImpl> m_runner;
    std::unique_ptr<core_control::CoreController> m_core;
    std::unique_ptr<LogController> m_log;
    testing::IdleRuleStore m_rules;
    QWidget m_window;
    LogPage* m_page = nullptr;
};

// What the list showed while the stream ran: routes checked in sending order as their
// rows appear, each one's time from being sent, and the model's updates.
class Watch {
public:
    Watch(const Script& script, LogEntryModel& model, bool filtered) : m_script(script), m_model(model), m_filtered(filtered)
    {
        QObject::connect(&model, &LogEntryModel::synced, &model, [this](int, int appended, bool reset) {
            const qint64 now = nowNs();
            if (m_lastSync)
                m_shortestGap = std::min(m_shortestGap, now - m_lastSync);
            m_lastSync = now;
            const int rows = m_model.rowCount();
            for (int row = reset ? 0 : rows - appended; row < rows; ++row) {
                const LogEntryRef entry = m_model.entryAt(row);
                if (const ConnectionLogEntry* c = entry.connection())
                    see(*c, now, reset);
            }
        });
    }

    bool done() const { return m_seen == m_script.lastSid(); }
    int outOfOrder() const { return m_outOfOrder; }
    int skipped() const { return m_skipped; }
    double lastMs() const { return m_lastLatency / 1e6; }
    double worstMs() const { return m_worst / 1e6; }
    double shortestGapMs() const { return m_shortestGap / 1e6; }

private:
    void see(const ConnectionLogEntry& entry, qint64 now, bool reset)
    {
        if (entry.sessionId <= m_seen) {
            if (!reset)
                ++m_outOfOrder;  // a new row older than one shown before
            return;
        }
        for (quint32 expected = m_seen + 1; expected < entry.sessionId; ++expected)
            if (!m_filtered || m_script.tag(expected) != "direct")
                ++m_skipped;
        m_seen = entry.sessionId;
        const qint64 latency = now - m_script.sentAt(entry.sessionId);
        m_worst = std::max(m_worst, latency);
        m_lastLatency = latency;
    }

    const Script& m_script;
    LogEntryModel& m_model;
    bool m_filtered;
    quint32 m_seen = 0;
    int m_outOfOrder = 0;
    int m_skipped = 0;
    qint64 m_worst = 0;
    qint64 m_lastLatency = 0;
    qint64 m_lastSync = 0;
    qint64 m_shortestGap = std::numeric_limits<qint64>::max();
};

// Session errors that the final buffer should hold in their entries but does not.
int unmerged(const LogBuffer& buffer)
{
    int missing = 0;
    for (const LogEntryRef& entry : buffer)
        if (const ConnectionLogEntry* c = entry.connection(); c && Script::hasSessionError(c->sessionId) && !c->up)
            ++missing;
    return missing;
}

// A 1 ms precise timer on the UI thread, started with the run, and its gaps: each one
// split into the thread's CPU time, its run-queue wait and the rest (asleep, its timer
// late). `done` ends the run at a tick.
class GapProbe {
public:
    GapProbe(QEventLoop& loop, std::function<bool()> done)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, &loop, [this, &loop, done = std::move(done)] {
            tick();
            if (done())
                loop.quit();
        });
        m_run.start();
        m_last = m_run.nsecsElapsed();
        m_lastCpu = m_cpuAtStart = threadCpuNs();
        m_lastQueued = m_queuedAtStart = m_queue.ns();
        m_timer.start(1);
    }

    qint64 elapsedMs() const { return m_run.elapsed(); }

    void report(benchmark::State& state) const
    {
        const auto wallMs = static_cast<double>(m_run.elapsed());
        state.counters["ui_cpu"] = static_cast<double>(threadCpuNs() - m_cpuAtStart) / 1e6 / wallMs;
        state.counters["ui_queued"] = static_cast<double>(m_queue.ns() - m_queuedAtStart) / 1e6 / wallMs;
        state.counters["stall_ms"] = static_cast<double>(m_stall) / 1e6;
        state.counters["queued_ms"] = static_cast<double>(m_stallQueued) / 1e6;
        state.counters["unqueued_ms"] = static_cast<double>(m_unqueued) / 1e6;
        state.counters["busy_ms"] = static_cast<double>(m_busy) / 1e6;
        state.counters["long_gaps"] = m_longGaps;
    }

private:
    void tick()
    {
        const qint64 now = m_run.nsecsElapsed();
        const qint64 cpu = threadCpuNs();
        const qint64 queued = m_queue.ns();
        const qint64 gap = now - m_last;
        if (gap > m_stall) {
            m_stall = gap;
            m_stallQueued = queued - m_lastQueued;
        }
        m_unqueued = std::max(m_unqueued, gap - (queued - m_lastQueued));
        m_longGaps += gap > 16'000'000 ? 1 : 0;
        m_busy = std::max(m_busy, cpu - m_lastCpu);
        m_last = now;
        m_lastCpu = cpu;
        m_lastQueued = queued;
    }

    const RunQueueWait m_queue;
    QTimer m_timer;
    QElapsedTimer m_run;
    qint64 m_cpuAtStart = 0;
    qint64 m_queuedAtStart = 0;
    qint64 m_last = 0;
    qint64 m_lastCpu = 0;
    qint64 m_lastQueued = 0;
    qint64 m_stall = 0;
    qint64 m_stallQueued = 0;
    qint64 m_unqueued = 0;
    qint64 m_busy = 0;
    int m_longGaps = 0;
};

void BM_LogStream(benchmark::State& state)
{
    const int rate = static_cast<int>(state.range(0));
    const bool filtered = state.range(1) == 1;
    const bool ownCpu = state.range(2) == 1;
    StreamBench bench;
    if (filtered)
        bench.log().add(LogDirectToggledEvent{});
    for (auto _ : state) {
        Script script(rate, bench.nodeIds());
        Watch watch(script, bench.model(), filtered);
        std::optional<UiCpu> uiCpu;
        if (ownCpu)
            uiCpu.emplace();
        QEventLoop loop;
        GapProbe probe(loop, [&] { return watch.done() || probe.elapsedMs() > std::chrono::milliseconds(kRun + 10s).count(); });
        std::thread sender([&] {
            if (uiCpu)
                sched_setaffinity(0, sizeof uiCpu->others, &uiCpu->others);
            script.send(bench.devCore(), rate);
        });
        loop.exec();
        sender.join();
        probe.report(state);
        if (ownCpu)
            state.counters["shared"] = threadsSharingUiCpu();
        state.counters["out_of_order"] = watch.outOfOrder();
        state.counters["skipped"] = watch.skipped();
        state.counters["complete"] = watch.done() ? 1 : 0;

        state.counters["unmerged"] = unmerged(*bench.log().state().buffer);
        state.counters["last_ms"] = watch.lastMs();
        state.counters["worst_ms"] = watch.worstMs();
        state.counters["frame_gap_ms"] = watch.shortestGapMs();
    }
}
BENCHMARK(BM_LogStream)
    ->ArgNames({"rate", "filter", "own_cpu"})
    ->ArgsProduct({{5000, 50000}, {0, 1}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// The baseline of the same probe: the UI thread with nothing to do for as long as a run,
// so that the gaps the machine itself makes are seen beside those of a stream.
void BM_ProbeAlone(benchmark::State& state)
{
    for (auto _ : state) {
        QEventLoop loop;
        GapProbe probe(loop, [&] { return probe.elapsedMs() > std::chrono::milliseconds(kRun).count(); });
        loop.exec();
        probe.report(state);
    }
}
BENCHMARK(BM_ProbeAlone)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace kaliro::logs
