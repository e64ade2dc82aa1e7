// The node list after a subscription update, over a store of 10,000 nodes: 9,000 of
// the user's own and a subscription of 1,000 that the development core replaces
// (Api.UpdateSubscription from a loopback server, written through the core's own
// connection to the file). Timed is what follows the core's reply in the updater:
// notifyUpdated() (the listeners, then the store's announcement that `subscriptions`
// changed) up to the node list's first state holding the 1,000 new nodes, with the
// subscription's group shown (`group:0`) or every node (`group:1`). Run by hand
// from the release build: bin/subscription_update_benchmark.
#include "app/base/app_directories.h"
#include "app/base/preference_store.h"
#include "app/core_control/api_client/core_client.h"
#include "app/core_control/library/core_library_bindings.h"
#include "app/core_control/runner/elvo_windows_impl.h"
#include "app/nodes/bench/event_loop_waits.h"
#include "app/nodes/import/bench/mixed_share_links.h"
#include "app/nodes/node_list/node_list_controller.h"
#include "app/nodes/node_list/testing/idle_doubles.h"
#include "app/nodes/subscription_updater.h"
#include "app/nodes/testing/subscription_server.h"
#include "app/store/dao/bench/node_catalogue.h"
#include "platform/core_library/testing/dev_core_handle.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <stdexcept>

namespace kaliro::nodes {
namespace {

constexpr int kSubscriptionNodes = 1000;
constexpr int kOwnNodes = store::bench::kNodes - kSubscriptionNodes;

using bench::awaitState;
using bench::wait;
using bench::waitUntil;

class UpdateBench {
public:
    UpdateBench()
        : m_db(store::bench::benchmarkHooks(m_dir)),
          m_prefs(std::make_shared<PreferencesFile>(m_dir.filePath(QStringLiteral("preferences.json")), QJsonObject()))
    {
        setAppSupportDirectory(m_dir.path());
        m_prefs.setAutoUpdate(false);  // no timer of the updater's own
        m_devCore.reset();
        wait(m_client.start());
        wait(dao().insertNodesIntoGroup(store::bench::nodeCatalogue(kOwnNodes), QStringLiteral("own")));
        m_server.serve("/sub", QByteArray::fromStdString(bench::mixedShareLinks(kSubscriptionNodes, "127.0.0.1", 443)).toBase64().toStdString());
        store::SubscriptionsCompanion values;
        values.name = QStringLiteral("Subscription");
        values.link = m_server.link("/sub");
        values.lastUpdate = 0;
        values.lastSuccessUpdate = 0;
        m_subscription = wait(dao().insertSubscription(values));
        replaceOnCore();
        m_runner.pollOnce();
        m_updater = std::make_unique<SubscriptionUpdater>(m_client, m_db, dao(), m_prefs, m_runner);
        m_list = std::make_unique<NodeListController>(dao(), m_core, m_client, *m_updater, m_prefs);
        m_list->add(LoadNodeListEvent{});
        waitUntil([this] { return m_list->state().nodes.size() == store::bench::kNodes; });
    }
    ~UpdateBench() { m_devCore.reset(); }

    store::OutboundHandlerDao dao() { return store::OutboundHandlerDao(m_db); }
    void show(std::optional<store::NodeListGroup> group, int rows)
    {
        m_list->add(SelectGroupEvent{std::move(group)});
        waitUntil([&] { return m_list->state().nodes.size() == rows; });
        settle();
    }
    store::SubscriptionGroup subscriptionGroup() const { return store::SubscriptionGroup(m_subscription); }

    // The core downloads the subscription again and replaces its nodes in the file;
    // the ids they were given.
    QSet<qint64> replaceOnCore()
    {
        zuel::api::UpdateSubscriptionRequest request;
        request.set_id(qint32(m_subscription.id));
        if (wait(m_client.updateSubscription(request)).successnodes() != kSubscriptionNodes)
            throw std::runtime_error("the core did not read every node of the subscription");
        store::NodeQuery ofSubscription;
        ofSubscription.subId = m_subscription.id;
        QSet<qint64> ids;
        for (const store::OutboundHandler& node : wait(dao().queryNodes(ofSubscription)))
            ids << node.id;
        return ids;
    }
    // The updater's notification and the node list's reload up to a state with `ids`.
    void notifyAndAwait(const QSet<qint64>& ids)
    {
        m_updater->notifyUpdated();
        awaitState(*m_list, [&] {
            const NodeRows& rows = m_list->state().nodes;
            return std::count_if(rows.begin(), rows.end(), [&](const NodeRow& r) { return ids.contains(r->id); }) == ids.size();
        });
    }
    // Lets the work a refresh leaves behind end (the area update of the nodes without
    // a country, the group lists read again): the store's worker runs jobs in order.
    void settle()
    {
        store::NodeQuery one;
        one.limit = 1;
        for (int i = 0; i < 3; ++i) {
            wait(dao().queryNodes(one));
            QCoreApplication::processEvents();
        }
    }

private:
    QTemporaryDir m_dir;
    store::AppDatabase m_db;
    PreferenceStore m_prefs;
    devcore::testing::DevCoreHandle m_devCore;
    core_control::CoreClient m_client;
    core_control::ElvoWindowsImpl m_runner{std::make_shared<core_control::CoreLibraryBindings>(m_devCore.resolver()),
                                           [] { return QtFuture::makeReadyFuture(false); }};
    testing::SubscriptionServer m_server;
    store::Subscription m_subscription;
    testing::IdleNodeListCore m_core;
    std::unique_ptr<SubscriptionUpdater> m_updater;
    std::unique_ptr<NodeListController> m_list;
};

void BM_NodeListAfterSubscriptionUpdate(benchmark::State& state)
{
    UpdateBench bench;
    const bool all = state.range(0) == 1;
    if (all)
        bench.show(store::AllNodesGroup{}, store::bench::kNodes);
    else
        bench.show(bench.subscriptionGroup(), kSubscriptionNodes);
    QElapsedTimer core;
    qint64 coreNs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        core.start();
        const QSet<qint64> ids = bench.replaceOnCore();
        coreNs += core.nsecsElapsed();
        state.ResumeTiming();
        bench.notifyAndAwait(ids);
        state.PauseTiming();
        bench.settle();
        state.ResumeTiming();
    }
    // The core's own update before the timed part, for comparison.
    state.counters["core_update_ms"] = coreNs / 1e6 / double(state.iterations());
}
// A fixed count: the untimed update by the core (about half a second) would otherwise
// run for every one of the hundreds of iterations the timed part alone would get.
BENCHMARK(BM_NodeListAfterSubscriptionUpdate)->ArgName("group")->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kaliro::nodes
