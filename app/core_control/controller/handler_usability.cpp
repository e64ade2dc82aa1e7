/*
 * Tests a node by sending its configuration to the API server and writes the outcome to the node's
 * row. test() issues the request and adds the reply to a batch; the batch hands what has gathered
 * to storeResults(), which writes it with one DAO call and completes the future waiting on each
 * result. Failures are logged and end as an empty row, not as a failed future.
 */
#include "app/core_control/controller/handler_usability.h"

#include "app/base/app_logger.h"
#include "app/base/error.h"
#include "app/base/flow.h"
#include "app/core_control/config/outbound_sections.h"

#include <QDateTime>

#include <stdexcept>

namespace kaliro::core_control {
namespace {

// Results are stored at most once per tick; a node error's re-test waits this long at most.
constexpr std::chrono::milliseconds kStoreTick(100);

void logFailure(const std::exception_ptr& error) { appLogger().error(QStringLiteral("updateHandlerUsability error: ") + errorText(error)); }

}  // namespace

// The batch keeps using the timer it is given here, so m_ownTimer has to be declared before
// m_results: it is then built first and destroyed last.
HandlerUsability::HandlerUsability(QObject* context, store::OutboundHandlerDao nodes, HandlerUsable handlerUsable,
                                   SingleShotTimer* tickTimer)
    : m_context(context), m_nodes(nodes), m_handlerUsable(std::move(handlerUsable)),
      m_ownTimer(tickTimer ? nullptr : std::make_unique<QtSingleShotTimer>()),
      m_results(tickTimer ? *tickTimer : *m_ownTimer, kStoreTick, [this](QList<Result> results) { storeResults(std::move(results)); })
{}

QFuture<HandlerUsability::Stored> HandlerUsability::test(const store::OutboundHandler& node)
{
    // Copies of a Completer share one promise, so the copy that travels through the batch
    // completes the future handed out here.
    Completer<std::optional<store::OutboundHandler>> done;
    if (!m_handlerUsable) {
        logFailure(std::make_exception_ptr(std::runtime_error("the API server is not available")));
        done.succeed(std::optional<store::OutboundHandler>());
        return QtFuture::makeReadyFuture(done.future());
    }
    Completer<Stored> answered;
    zuel::api::HandlerUsableRequest request;
    *request.mutable_handler() = handlerConfigOfNode(NodeRow{node.id, node.config});
    flow(m_context, m_handlerUsable(request))
        .then([this, id = node.id, done, answered](const zuel::api::HandlerUsableResponse& reply) {
            // A ping above 0 means usable: ping 35 sets ok to 1 and leaves the speed field unset,
            // while ping 0 sets ok to -1 and the speed to 0.
            const bool usable = reply.ping() > 0;
            store::NodeFields fields;
            fields.ok = usable ? 1 : -1;
            if (!usable)
                fields.speed = 0;
            fields.ping = reply.ping();
            fields.pingTestTime = QDateTime::currentSecsSinceEpoch();
            fields.serverIp = QString::fromStdString(reply.ip());
            m_results.add({id, std::move(fields), done});
            answered.succeed(done.future());
        })
        .onFailure([done, answered](const std::exception_ptr& error) {
            logFailure(error);
            // Nothing is added to the batch for a failed request, so the stored row keeps its
            // former values.
            done.succeed(std::optional<store::OutboundHandler>());
            answered.succeed(done.future());
        });
    return answered.future();
}

void HandlerUsability::storeResults(QList<Result> results)
{
    QList<std::pair<qint64, store::NodeFields>> changes;
    changes.reserve(results.size());
    for (const Result& r : results)
        changes.push_back({r.id, r.fields});
    flow(m_context, m_nodes.updateNodesFields(changes))
        .then([results](const QList<std::optional<store::OutboundHandler>>& stored) {
            // Rows are matched to results by position, which relies on `changes` having the order
            // of `results`. If three results brought back two rows, the third would end with none
            // instead of waiting for ever.
            for (qsizetype i = 0; i < results.size(); ++i)
                results[i].stored.succeed(i < stored.size() ? stored[i] : std::nullopt);
        })
        .onFailure([results](const std::exception_ptr& error) {
            // A failed write concerns the whole batch: it is logged once, and each waiting future
            // still ends, with none.
            logFailure(error);
            for (const Result& r : results)
                r.stored.succeed(std::optional<store::OutboundHandler>());
        });
}

}  // namespace kaliro::core_control
