// The node tests of NodeListController: latency, speed and area.
#include "app/nodes/node_list/node_list_controller.h"

#include "app/base/app_logger.h"
#include "app/base/error.h"
#include "app/base/flow.h"
#include "app/base/futures.h"
#include "app/base/localization.h"
#include "app/base/notifier.h"
#include "app/core_control/api_client/core_client.h"
#include "app/core_control/config/outbound_sections.h"
#include "app/store/row_values.h"

#include <QDateTime>

#include <algorithm>

namespace kaliro::nodes {
namespace {

zuel::HandlerConfig handlerOf(const store::OutboundHandler& node)
{
    return core_control::handlerConfigOfNode(core_control::NodeRow{node.id, node.config});
}

qint64 now() { return QDateTime::currentSecsSinceEpoch(); }

// What a latency test gives: the ping, and on the Real path the exit address.
struct LatencyReply {
    int ping = 0;
    std::optional<QString> ip;
};

NodeTestOutcome latencyOutcome(qint64 id, const LatencyReply& reply)
{
    const bool usable = reply.ping > 0;
    NodeTestOutcome o{.id = id, .test = NodeTest::latency};
    o.shown.ok = usable ? 1 : -1;
    o.shown.ping = reply.ping;
    o.stored.ok = *o.shown.ok;
    o.stored.ping = reply.ping;
    o.stored.pingTestTime = now();
    if (!usable) {
        o.shown.speed = 0;
        o.stored.speed = 0.0;
    }
    if (reply.ip)
        o.stored.serverIp = *reply.ip;
    return o;
}

NodeTestOutcome latencyFailure(qint64 id)
{
    NodeTestOutcome o{.id = id, .test = NodeTest::latency};
    o.shown = {.ok = 0, .ping = 0, .speed = 0};
    o.stored.ok = 0;
    o.stored.ping = 0;
    o.stored.speed = 0.0;
    o.stored.serverIp = QString();
    return o;
}

NodeTestOutcome usabilityOutcome(const store::OutboundHandler& tested)
{
    return {.id = tested.id,
            .test = NodeTest::usability,
            .shown = {.ok = tested.ok, .ping = tested.ping, .speed = tested.speed},
            .shownServerIp = tested.serverIp};
}

// What a GeoIP reply gives the nodes it places: their rows' new country codes, the
// codes to show, and how many of the asked addresses it answered.
struct AreaWrites {
    QList<std::pair<qint64, store::OutboundHandlersCompanion>> writes;
    QHash<qint64, QString> countries;
    qsizetype answered = 0;
};

// Made on a pooled thread: the companions of 10,000 nodes took 16 ms of the UI thread.
AreaWrites areaWritesOf(const QList<std::pair<qint64, QString>>& found, const zuel::api::GeoIPResponse& reply)
{
    AreaWrites areas;
    areas.answered = std::min<qsizetype>(found.size(), reply.countries_size());
    // Reserved: a growing list of 10,000 companions moves each of them several times.
    areas.writes.reserve(areas.answered);
    areas.countries.reserve(areas.answered);
    for (qsizetype i = 0; i < areas.answered; ++i) {
        const std::string& country = reply.countries(static_cast<int>(i));
        if (country.empty())
            continue;
        const qint64 id = found[i].first;
        store::OutboundHandlersCompanion values;
        values.countryCode = QString::fromStdString(country);
        areas.countries.insert(id, QString::fromStdString(country));
        areas.writes.push_back({id, std::move(values)});
    }
    return areas;
}

}  // namespace

void NodeListController::markTesting(const NodeRows& tested, bool listGiven, NodeTest test)
{
    QSet<qint64> ids;
    for (const NodeRow& row : tested)
        ids.insert(row->id);
    NodeRows rows = m_state.nodes;
    const store::OutboundHandlerChanges mark =
        test == NodeTest::latency ? store::OutboundHandlerChanges{.latencyTesting = true} : store::OutboundHandlerChanges{.speedTesting = true};
    // Without a list every shown row is tested; with one, rows not shown are tested but not marked.
    for (NodeRow& row : rows)
        if (!listGiven || ids.contains(row->id))
            row = makeRow(store::copyWith(*row, mark));
    if (test == NodeTest::latency)
        m_latencyFailedIds.subtract(ids);
    emitChanges({.nodes = std::move(rows)});
    (test == NodeTest::latency ? m_latencyTestingIds : m_speedTestingIds).unite(ids);
}

void NodeListController::handle(const LatencyTestEvent& e)
{
    const NodeRows tested = e.rows.value_or(m_state.nodes);
    markTesting(tested, e.rows.has_value(), NodeTest::latency);
    QList<qint64> ids;
    for (const NodeRow& row : tested)
        ids.push_back(row->id);
    flow(this, m_dao.updateNodesTestResult(ids, {.ping = 0, .ok = 0}))
        .onFailure([this](const std::exception_ptr& error) { logFailure(QStringLiteral("clear the latencies"), error); });
    const bool rtt = m_prefs.pingMode() == PingMode::Rtt;
    for (const NodeRow& row : tested)
        m_nodeCalls.add([this, row, rtt] { return testLatency(*row, rtt); });
}

QFuture<int> NodeListController::rttOf(const store::OutboundHandler& node)
{
    // A chain is timed on its first hop; a port range on its first port.
    const zuel::HandlerConfig& config = node.config;
    const zuel::OutboundHandlerConfig* hop = config.has_chain() ? (config.chain().handlers_size() > 0 ? &config.chain().handlers(0) : nullptr)
                                                                : &config.outbound();
    const quint32 port = !hop ? 0 : hop->port() != 0 || hop->ports_size() == 0 ? hop->port() : hop->ports(0).from();
    if (!hop || port == 0)
        return QtFuture::makeExceptionalFuture<int>(std::make_exception_ptr(Error(QStringLiteral("the node has no port to test"))));
    const QString address = QString::fromStdString(hop->address());
    if (m_core.coreConnected())
        return m_core.rttTestThroughCore(address, port);
    zuel::api::RttTestRequest request;
    request.set_addr(hop->address());
    request.set_port(port);
    return m_client.rttTest(request);
}

QFuture<void> NodeListController::testLatency(const store::OutboundHandler& node, bool rtt)
{
    Completer<void> handled;
    const auto record = [this, handled, id = node.id](const std::exception_ptr& error, const LatencyReply& reply) {
        if (!error) {
            m_latencyFailedIds.remove(id);
            m_testBatch.add(latencyOutcome(id, reply));
        } else {
            appLogger().error(QStringLiteral("statusTest error"), errorText(error));
            m_latencyFailedIds.insert(id);
            m_testBatch.add(latencyFailure(id));
        }
        handled.succeed();
    };
    if (rtt) {
        whenFinished(rttOf(node), this, [record](const Outcome<int>& ping) { record(ping.error, {ping.value.value_or(0), std::nullopt}); });
    } else {
        zuel::api::HandlerUsableRequest request;
        *request.mutable_handler() = handlerOf(node);
        whenFinished(m_client.handlerUsable(request), this, [record](const Outcome<zuel::api::HandlerUsableResponse>& reply) {
            if (!reply.ok())
                return record(reply.error, {});
            record(nullptr, {reply.value->ping(), QString::fromStdString(reply.value->ip())});
        });
    }
    return handled.future();
}

void NodeListController::handle(const SpeedTestEvent& e)
{
    const NodeRows tested = e.rows.value_or(m_state.nodes);
    markTesting(tested, e.rows.has_value(), NodeTest::speed);
    QList<qint64> ids;
    zuel::api::SpeedTestRequest request;
    for (const NodeRow& row : tested) {
        ids.push_back(row->id);
        *request.add_handlers() = handlerOf(*row);
    }
    flow(this, m_dao.updateNodesTestResult(ids, {.speed = 0}))
        .onFailure([this](const std::exception_ptr& error) { logFailure(QStringLiteral("clear the speeds"), error); });
    const int test = ++m_lastSpeedTest;
    SpeedTestRun& run = m_speedTests[test];
    run.waiting = QSet<qint64>(ids.begin(), ids.end());
    run.stream = m_client.speedTest(request, this,
                                    {.onMessage = [this, test](const zuel::api::SpeedTestResponse& r) { speedResult(test, r); },
                                     .onError = [this, test](const std::exception_ptr& error) { speedTestEnded(test, error); },
                                     .onDone = [this, test] { speedTestEnded(test, nullptr); }});
}

void NodeListController::speedResult(int test, const zuel::api::SpeedTestResponse& result)
{
    auto run = m_speedTests.find(test);
    if (run == m_speedTests.end())
        return;
    const QString tag = QString::fromStdString(result.tag());
    const std::optional<qint64> found = core_control::nodeIdOfTag(result.tag());
    if (!found) {
        speedTestEnded(test, std::make_exception_ptr(Error(QStringLiteral("the speed result's tag \"%1\" is not a node id").arg(tag))));
        return;
    }
    const qint64 id = *found;
    run->second.waiting.remove(id);
    const int down = result.down();
    const bool usable = down >= 1;
    const double speed = down / 1024.0 / 1024.0 * 8;
    NodeTestOutcome o{.id = id, .test = NodeTest::speed};
    o.shown.ok = usable ? 1 : -1;
    o.shown.speed = speed;
    o.stored.ok = *o.shown.ok;
    o.stored.speed = speed;
    o.stored.speedTestTime = now();
    if (!usable) {
        o.shown.ping = 0;
        o.stored.ping = 0;
    }
    o.afterStored = [this, tag, down] { return m_core.reportHandlerSpeed(tag, down); };
    m_testBatch.add(std::move(o));
}

// The end of a speed test. After a failure the results already written stay and the
// other nodes keep speed 0; without one, nodes the core gave no result for lose
// their spinners too (speed stays 0).
void NodeListController::speedTestEnded(int test, const std::exception_ptr& error)
{
    auto found = m_speedTests.find(test);
    if (found == m_speedTests.end())
        return;
    SpeedTestRun run = std::move(found->second);
    m_speedTests.erase(found);
    if (run.stream)
        run.stream->cancel();
    if (error) {
        appLogger().error(QStringLiteral("speedTest error"), errorText(error));
        m_testBatch.flush();
        for (qint64 id : run.waiting)
            m_speedTestingIds.remove(id);
        flow(this, reload()).onFailure([this](const std::exception_ptr& e) { logFailure(QStringLiteral("reload the nodes"), e); });
        return;
    }
    // Their speed was cleared in the store when the test started.
    for (qint64 id : run.waiting)
        m_testBatch.add({.id = id, .test = NodeTest::speed, .shown = {.speed = 0}});
}

void NodeListController::applyTestOutcomes(QList<NodeTestOutcome> outcomes)
{
    // Each shown row's changes, in arrival order, applied in one pass over the list:
    // a search of the list per result made a tick of hundreds of results over
    // 100,000 rows take tens of milliseconds.
    QHash<qint64, QList<store::OutboundHandlerChanges>> changesOf;
    QHash<qint64, QString> serverIps;
    QList<std::pair<qint64, store::OutboundHandlersCompanion>> writes;
    QList<std::function<QFuture<void>()>> afterStored;
    for (NodeTestOutcome& o : outcomes) {
        store::OutboundHandlerChanges changes = o.shown;
        if (o.test == NodeTest::latency) {
            m_latencyTestingIds.remove(o.id);
            changes.latencyTesting = false;
        } else if (o.test == NodeTest::speed) {
            m_speedTestingIds.remove(o.id);
            changes.speedTesting = false;
        }
        changesOf[o.id].push_back(changes);
        // A row's copy clears its exit address; the last found stays shown.
        if (o.shownServerIp.isEmpty())
            serverIps.remove(o.id);
        else
            serverIps.insert(o.id, o.shownServerIp);
        if (!store::columnMap(o.stored).isEmpty())
            writes.push_back({o.id, std::move(o.stored)});
        if (o.afterStored)
            afterStored.push_back(std::move(o.afterStored));
    }
    // A row deleted meanwhile is gone from the list and the store: it stays gone.
    NodeRows rows = m_state.nodes;
    bool shown = false;
    for (NodeRow& row : rows) {
        const auto found = changesOf.constFind(row->id);
        if (found == changesOf.constEnd())
            continue;
        store::OutboundHandler node = *row;
        for (const store::OutboundHandlerChanges& changes : *found)
            node = store::copyWith(node, changes);
        node.serverIp = serverIps.value(node.id);
        row = makeRow(std::move(node));
        shown = true;
    }
    if (shown)
        emitChanges({.nodes = sorted(std::move(rows))});
    if (writes.isEmpty())
        return;
    flow(this, m_dao.updateNodes(writes))
        .then([this, afterStored] {
            for (const auto& after : afterStored)
                flow(this, after()).onFailure([this](const std::exception_ptr& e) { logFailure(QStringLiteral("report a speed"), e); });
        })
        .onFailure([this](const std::exception_ptr& e) { logFailure(QStringLiteral("store test results"), e); });
}

QFuture<void> NodeListController::showCountries(QHash<qint64, QString> countries)
{
    // A piece changes at most this many rows; the rest wait for the next turn of the
    // event loop. Every piece costs a pass over the list and the model's too, so there
    // are at most 20 of them: one piece for 100,000 changed rows held the UI thread for
    // a quarter of a second.
    const qsizetype perPiece = std::max<qsizetype>(5000, countries.size() / 20 + 1);
    Completer<void> shown;
    showCountryPiece(std::make_shared<QHash<qint64, QString>>(std::move(countries)), perPiece, shown);
    return shown.future();
}

void NodeListController::showCountryPiece(std::shared_ptr<QHash<qint64, QString>> countries, qsizetype perPiece, Completer<void> shown)
{
    NodeRows rows = m_state.nodes;
    qsizetype changed = 0;
    for (NodeRow& row : rows) {
        if (changed == perPiece)
            break;
        const auto found = countries->constFind(row->id);
        if (found == countries->constEnd())
            continue;
        if (row->countryCode != *found) {
            store::OutboundHandler node = *row;
            node.countryCode = *found;
            row = makeRow(std::move(node));
            ++changed;
        }
        countries->erase(found);
    }
    if (changed > 0)
        emitChanges({.nodes = sorted(std::move(rows))});
    if (changed < perPiece || countries->isEmpty()) {
        shown.succeed();
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, countries, perPiece, shown] { showCountryPiece(countries, perPiece, shown); }, Qt::QueuedConnection);
}

QFuture<void> NodeListController::updateAreas(const NodeRows& rows)
{
    if (rows.isEmpty())
        return doneFuture();
    // The ids and exit addresses of the tested nodes that have one, in the order their
    // usability tests end.
    auto found = std::make_shared<QList<std::pair<qint64, QString>>>();
    auto remaining = std::make_shared<qsizetype>(rows.size());
    Completer<void> tested;
    for (const NodeRow& row : rows) {
        // The call's slot frees once the server has answered; its result is stored with
        // the others of its tick and shown with the list's test results of its tick.
        m_nodeCalls.add([this, row, found, remaining, tested] {
            Completer<void> answered;
            whenFinished(m_core.testHandlerUsability(*row), this,
                         [this, found, remaining, tested, answered](const Outcome<NodeListCore::StoredNode>& test) {
                             answered.succeed();
                             const NodeListCore::StoredNode stored =
                                 test.ok() ? *test.value : QtFuture::makeReadyFuture(std::optional<store::OutboundHandler>());
                             whenFinished(stored, this,
                                          [this, found, remaining, tested](const Outcome<std::optional<store::OutboundHandler>>& outcome) {
                                              if (outcome.ok() && *outcome.value) {
                                                  const store::OutboundHandler& node = **outcome.value;
                                                  m_testBatch.add(usabilityOutcome(node));
                                                  if (!node.serverIp.isEmpty())
                                                      found->push_back({node.id, node.serverIp});
                                              }
                                              if (--*remaining == 0)
                                                  tested.succeed();
                                          });
                         });
            return answered.future();
        });
    }
    Completer<void> done;
    flow(this, tested.future())
        .then([this, found]() -> QFuture<AreaWrites> {
            if (found->isEmpty())
                return QtFuture::makeReadyFuture(AreaWrites());
            zuel::api::GeoIPRequest request;
            for (const auto& [id, ip] : *found)
                request.add_ips(ip.toStdString());
            // The tests have all ended: nothing changes `found` any more.
            return thenOnPool(m_client.geoIP(std::move(request)),
                              [found](const zuel::api::GeoIPResponse& reply) { return areaWritesOf(*found, reply); });
        })
        .then([this, found](const AreaWrites& areas) {
            const qsizetype asked = found->size();
            const qsizetype answered = areas.answered;
            QFuture<void> written = areas.writes.isEmpty() ? doneFuture() : m_dao.updateNodes(areas.writes);
            // The stored countries are shown in place, also when the reply was short:
            // a reload of every row for them took 145 ms of the UI thread at 100,000.
            return flow(this, written)
                .then([this, countries = areas.countries] { return showCountries(countries); })
                .then([asked, answered] {
                    if (answered < asked)
                        throw Error(QStringLiteral("the core gave %1 countries for %2 addresses").arg(answered).arg(asked));
                })
                .future();
        })
        .then([done] { done.succeed(); })
        .onFailure([done](const std::exception_ptr& error) {
            appLogger().error(QStringLiteral("updateCountry error"), errorText(error));
            done.fail(error);
        });
    return done.future();
}

void NodeListController::findAreas(QFuture<void> update)
{
    flow(this, std::move(update)).onFailure([](const std::exception_ptr&) {});
}

void NodeListController::handle(const TestAreaEvent&)
{
    emitChanges({.areaTesting = true});
    whenFinished(updateAreas(m_state.nodes), this, [this](const Outcome<void>& outcome) {
        if (!outcome.ok()) {
            appLogger().error(QStringLiteral("populateCountry error"), errorText(outcome.error));
            showSnackbar(core_control::isGeoDataUnavailable(outcome.error)
                             ? tr2(QStringLiteral("Geo data is not available"), QStringLiteral("Geo数据不可用"))
                             : tr2(QStringLiteral("Failed to update areas"), QStringLiteral("更新地区失败")));
        }
        emitChanges({.areaTesting = false});
    });
}

}  // namespace kaliro::nodes
