// After the core has replaced a subscription's 1,000 nodes in the shared store: from
// the updater's notifyUpdated() to the node list's state holding the new rows, as a
// view receives it (the store's read and the event loop included). Run by hand from
// the release build: bin/subscription_refresh_benchmark.
#include "app/base/preferences_file.h"
#include "app/core_control/api_client/core_client.h"
#include "app/core_control/runner/elvo_windows_platform.h"
#include "app/nodes/node_list/node_list_controller.h"
#include "app/nodes/node_list/testing/idle_doubles.h"
#include "app/nodes/subscription_updater.h"
#include "app/store/dao/bench/node_catalogue.h"

#include <QEventLoop>
#include <QTemporaryDir>

#include <algorithm>

#include <benchmark/benchmark.h>

namespace kaliro::nodes {
namespace {

constexpr int kSubscriptionNodes = 1000;

// A core that is not running and never changes.
class StoppedRunner : public core_control::ElvoWindowsPlatform {
public:
    QFuture<void> start(const std::optional<zuel::ElvoConfig>&, const std::optional<QString>&) override { return doneFuture(); }
    QFuture<void> stop() override { return doneFuture(); }
    void pollStatus() override {}
    core_control::ElvoStatus status() override { return core_control::ElvoStatus::disconnected; }
    const ReplayStream<core_control::ElvoStatusUpdate>& statusStream() const override { return m_stream; }
    QFuture<bool> isRunningAsAdmin() override { return QtFuture::makeReadyFuture(false); }

private:
    // Starts with the same value status() returns, so a subscriber and a direct caller see the
    // same stopped core.
    ReplayStream<core_control::ElvoStatusUpdate> m_stream{{core_control::ElvoStatus::disconnected}};
};

void BM_RefreshAfterSubscriptionUpdate(benchmark::State& state)
{
    // Declared before the database, so it is destroyed after it and the folder is removed only
    // once the database is gone.
    QTemporaryDir dir;
    store::AppDatabase db(store::bench::benchmarkHooks(dir));
    const store::OutboundHandlerDao dao(db);
    PreferenceStore prefs(std::make_shared<PreferencesFile>(dir.filePath(QStringLiteral("preferences.json")), QJsonObject()));
    prefs.setAutoUpdate(false);  // no timer of its own during the run
    store::SubscriptionsCompanion values;
    values.name = QStringLiteral("bench");
    values.link = QStringLiteral("https://127.0.0.1/sub");
    values.lastUpdate = 0;
    values.lastSuccessUpdate = 0;
    const qint64 subscription = dao.insertSubscription(values).result().id;

    core_control::CoreClient client;
    StoppedRunner runner;
    SubscriptionUpdater updater(client, db, dao, prefs, runner);
    testing::IdleNodeListCore core;
    NodeListController list(dao, core, client, updater, prefs);

    // Ids of the rows now in the store: the next round deletes them, and the first one tells the
    // wait below which rows are new.
    QList<qint64> stored;
    // What the core does in an update: the subscription's nodes replaced.
    const auto replaceNodes = [&](int round) {
        if (!stored.isEmpty())
            dao.deleteNodes(stored).waitForFinished();
        QList<store::OutboundHandler> nodes = store::bench::nodeCatalogue(kSubscriptionNodes);
        for (store::OutboundHandler& node : nodes) {
            node.subId = subscription;
            // The round in the tag makes the rows differ from those of the round before, as after
            // a real update.
            node.config.mutable_outbound()->set_tag("round " + std::to_string(round));
        }
        dao.insertNodesIntoGroup(nodes, QStringLiteral("bench")).waitForFinished();
        stored.clear();
        // The ids are given out by the store, so they are read back. The query takes all nodes,
        // which are just this subscription's, since nothing else inserts any here.
        for (const store::OutboundHandler& node : dao.queryNodes().result())
            stored << node.id;
    };
    // Subscribes first and triggers afterwards, so a state delivered during the trigger is not
    // missed. The count alone cannot tell old rows from new, as both number 1,000, so the new id
    // is looked for too, at any position because the list may be sorted differently.
    const auto awaitState = [&](const std::function<void()>& trigger, qint64 firstNewId) {
        QEventLoop loop;
        bool arrived = false;
        const StreamSubscription subscription = list.stream().subscribe(&loop, [&](const NodeListState& s) {
            const bool fresh = s.nodes.size() == kSubscriptionNodes &&
                               std::ranges::any_of(s.nodes, [&](const NodeRow& r) { return r->id == firstNewId; });
            if (!arrived && fresh) {
                arrived = true;
                loop.quit();
            }
        });
        trigger();
        // If the state came while the trigger ran, quit() was called on a loop not yet running and
        // had no effect; entering the loop now could wait forever.
        if (!arrived)
            loop.exec();
    };

    int round = 0;
    replaceNodes(round);
    // The first load happens outside the timed loop, so each measured round is a refresh of a list
    // that already has rows.
    awaitState([&] { list.add(LoadNodeListEvent{}); }, stored.first());
    for (auto _ : state) {
        // Deleting and inserting stand for the core's work and are left out of the time; only the
        // notification and what follows it are measured.
        state.PauseTiming();
        replaceNodes(++round);
        state.ResumeTiming();
        awaitState([&] { updater.notifyUpdated(); }, stored.first());
    }
    // Closed while the store, updater and preferences it was built with still exist.
    list.close();
    state.SetItemsProcessed(state.iterations() * kSubscriptionNodes);
}
// Real time is used because the thread mostly waits in its event loop for the store's read, which
// its own CPU time would not show.
BENCHMARK(BM_RefreshAfterSubscriptionUpdate)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kaliro::nodes
