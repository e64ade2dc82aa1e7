/*
 * Keeps the status of each update a stream hands over, so a test can compare the whole sequence or
 * clear it between steps.
 */
#pragma once

#include "app/core_control/runner/elvo_status_update.h"
#include "app/base/replay_stream.h"

#include <QObject>

#include <vector>

namespace kaliro::core_control::testing {

// Every update a status stream delivers, in order.
class StatusRecorder {
public:
    explicit StatusRecorder(const ReplayStream<ElvoStatusUpdate>& stream)
        : m_subscription(stream.subscribe(&m_context, [this](const ElvoStatusUpdate& u) { m_statuses.push_back(u.status); }))
    {
    }
    const std::vector<ElvoStatus>& statuses() const { return m_statuses; }
    void clear() { m_statuses.clear(); }

private:
    QObject m_context;
    std::vector<ElvoStatus> m_statuses;
    // Declared last, so the context and the vector exist before the subscription is made and
    // outlive it.
    StreamSubscription m_subscription;
};

}  // namespace kaliro::core_control::testing
