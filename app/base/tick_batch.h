#pragma once

#include "app/base/single_shot_timer.h"

#include <QList>

#include <chrono>
#include <functional>

namespace kaliro {

// Holds the values that arrive within one tick, so that they are applied together in
// arrival order: one sort, one state, one write transaction per tick instead of one
// per value (a thousand results a second would otherwise each repaint a 10,000-row
// list). The first value of a tick starts the timer; its end applies them. With
// `perTick` set, at most that many are applied per tick and the rest wait for the
// next one, so that one tick's work stays short however large a burst is. UI thread.
template <typename T>
class TickBatch {
public:
    using Apply = std::function<void(QList<T>)>;

    TickBatch(SingleShotTimer& timer, std::chrono::milliseconds tick, Apply apply, qsizetype perTick = 0)
        : m_timer(timer), m_tick(tick), m_apply(std::move(apply)), m_perTick(perTick)
    {
        m_timer.setOnTimeout([this] { applyTick(); });
    }
    TickBatch(const TickBatch&) = delete;
    TickBatch& operator=(const TickBatch&) = delete;

    void add(T value)
    {
        m_pending.push_back(std::move(value));
        if (!m_timer.isActive())
            m_timer.start(m_tick);
    }

    // Applies all that is waiting now, before a step that must come after it.
    void flush()
    {
        m_timer.stop();
        if (m_pending.isEmpty())
            return;
        QList<T> due;
        due.swap(m_pending);
        m_apply(std::move(due));
    }

    qsizetype pending() const { return m_pending.size(); }

private:
    void applyTick()
    {
        if (m_perTick <= 0 || m_pending.size() <= m_perTick) {
            flush();
            return;
        }
        QList<T> due(std::make_move_iterator(m_pending.begin()), std::make_move_iterator(m_pending.begin() + m_perTick));
        m_pending.erase(m_pending.begin(), m_pending.begin() + m_perTick);
        m_timer.start(m_tick);
        m_apply(std::move(due));
    }

    SingleShotTimer& m_timer;
    std::chrono::milliseconds m_tick;
    Apply m_apply;
    qsizetype m_perTick;
    QList<T> m_pending;
};

}  // namespace kaliro
