/*
 * Numbers the bars and shows them in order of arrival. The visible bar has left m_waiting and is
 * held in m_current; its expiry comes back through hide, which calls showNext for the successor.
 */
#include "app/base/views/message_bar_queue.h"

#include <algorithm>

namespace kaliro {

MessageBarQueue::MessageBarQueue(Schedule schedule, OnChange onChange) : m_schedule(std::move(schedule)), m_onChange(std::move(onChange)) {}

Notifier::BarId MessageBarQueue::show(const QString& text, std::chrono::milliseconds duration, BarOptions options)
{
    // Counting starts at 1, so the first bar's id differs from the default 0.
    m_waiting.push_back({++m_lastId, text, duration, std::move(options)});
    if (!m_current)
        showNext();
    return m_lastId;
}

void MessageBarQueue::hide(Notifier::BarId id)
{
    if (m_current && m_current->id == id) {
        m_current.reset();
        showNext();
        return;
    }
    // An id that is already gone matches nothing here.
    std::erase_if(m_waiting, [id](const Bar& bar) { return bar.id == id; });
}

void MessageBarQueue::showNext()
{
    if (m_waiting.empty()) {
        m_onChange(std::nullopt);
        return;
    }
    m_current = m_waiting.front();
    m_waiting.pop_front();
    const Notifier::BarId id = m_current->id;
    m_onChange(m_current);
    // A bar hidden early must not take its successor down when its time runs out.
    m_schedule(m_current->duration, [this, id] { hide(id); });
}

}  // namespace kaliro
