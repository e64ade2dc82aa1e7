#pragma once

#include "app/base/notifier.h"

#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>

namespace kaliro {

// The message bars waiting to be shown: one is visible at a time, for its duration;
// the next waits until it has gone. Widget-free: the host draws `current()`.
class MessageBarQueue {
public:
    struct Bar {
        Notifier::BarId id = 0;
        QString text;
        std::chrono::milliseconds duration{};
        BarOptions options;
    };
    // Calls `expire` once `duration` has passed (a single-shot timer in the program).
    using Schedule = std::function<void(std::chrono::milliseconds duration, std::function<void()> expire)>;
    // Told whenever the visible bar changes (none: nothing shown).
    using OnChange = std::function<void(const std::optional<Bar>& current)>;

    MessageBarQueue(Schedule schedule, OnChange onChange);

    Notifier::BarId show(const QString& text, std::chrono::milliseconds duration, BarOptions options = {});
    // Takes the bar down when it shows, or drops it when it still waits.
    void hide(Notifier::BarId id);
    const std::optional<Bar>& current() const { return m_current; }
    std::size_t waiting() const { return m_waiting.size(); }

private:
    void showNext();

    Schedule m_schedule;
    OnChange m_onChange;
    Notifier::BarId m_lastId = 0;
    std::optional<Bar> m_current;
    std::deque<Bar> m_waiting;
};

}  // namespace kaliro
