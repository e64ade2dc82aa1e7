#pragma once

#include "app/base/futures.h"
#include "app/base/single_shot_timer.h"
#include "app/base/tick_batch.h"
#include "app/store/dao/outbound_handler_dao.h"
#include "app/store/rows.h"

#include "zuel/api.pb.h"

#include <QFuture>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace kaliro::core_control {

// A node's usability test through the API server with its result stored (usable,
// latency, exit address). The results that arrive within one tick are stored in one
// transaction: an area update of 10,000 fresh nodes ends 10,000 tests within seconds,
// and a synced commit for each kept the store's worker, and the UI thread that took
// each row back, busy long after the last test. UI thread.
class HandlerUsability {
public:
    using HandlerUsable = std::function<QFuture<zuel::api::HandlerUsableResponse>(const zuel::api::HandlerUsableRequest&)>;

    // `tickTimer`: none for the application's own; tests pass one they fire.
    HandlerUsability(QObject* context, store::OutboundHandlerDao nodes, HandlerUsable handlerUsable, SingleShotTimer* tickTimer = nullptr);

    using Stored = QFuture<std::optional<store::OutboundHandler>>;

    // Ends when the API server has answered (a limit of calls at once frees its slot
    // then, not a tick later); its value ends with the updated stored row, or none
    // after logging "updateHandlerUsability error: ".
    QFuture<Stored> test(const store::OutboundHandler& node);
    // The stored row alone.
    Stored update(const store::OutboundHandler& node) { return test(node).unwrap(); }

private:
    struct Result {
        qint64 id = 0;
        store::NodeFields fields;
        Completer<std::optional<store::OutboundHandler>> stored;
    };
    void storeResults(QList<Result> results);

    QObject* m_context;
    store::OutboundHandlerDao m_nodes;
    HandlerUsable m_handlerUsable;
    std::unique_ptr<SingleShotTimer> m_ownTimer;
    TickBatch<Result> m_results;
};

}  // namespace kaliro::core_control
