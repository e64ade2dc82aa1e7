#pragma once

#include "app/base/single_shot_timer.h"

#include <chrono>
#include <functional>
#include <optional>

namespace kaliro {

// Passes the first value at once and opens a window; of the values that arrive
// within the window the last one passes when it ends, opening the next window, so a
// burst ends with its final value and no more than one value passes per window.
template <typename T>
class TrailingThrottle {
public:
    TrailingThrottle(SingleShotTimer& timer, std::chrono::milliseconds window, std::function<void(const T&)> pass)
        : m_timer(timer), m_window(window), m_pass(std::move(pass))
    {
        m_timer.setOnTimeout([this] { windowEnded(); });
    }

    void add(T value)
    {
        if (m_windowOpen) {
            m_trailing = std::move(value);
            return;
        }
        open();
        m_pass(value);
    }

private:
    void open()
    {
        m_windowOpen = true;
        m_timer.start(m_window);
    }
    void windowEnded()
    {
        m_windowOpen = false;
        if (!m_trailing)
            return;
        T value = std::move(*m_trailing);
        m_trailing.reset();
        open();
        m_pass(value);
    }

    SingleShotTimer& m_timer;
    std::chrono::milliseconds m_window;
    std::function<void(const T&)> m_pass;
    bool m_windowOpen = false;
    std::optional<T> m_trailing;
};

}  // namespace kaliro
