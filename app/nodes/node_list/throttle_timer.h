#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace kaliro::nodes {

// The single-shot timer of a throttle's window: a QTimer in the application, one the
// test fires itself in tests.
class ThrottleTimer {
public:
    virtual ~ThrottleTimer() = default;
    // `onTimeout` runs on the UI thread when a started window has passed.
    virtual void setOnTimeout(std::function<void()> onTimeout) = 0;
    virtual void start(std::chrono::milliseconds window) = 0;
};

class QtThrottleTimer : public ThrottleTimer {
public:
    QtThrottleTimer()
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_onTimeout)
                m_onTimeout();
        });
    }
    void setOnTimeout(std::function<void()> onTimeout) override { m_onTimeout = std::move(onTimeout); }
    void start(std::chrono::milliseconds window) override { m_timer.start(window); }

private:
    QTimer m_timer;
    std::function<void()> m_onTimeout;
};

// Passes the first value at once and opens a window; of the values that arrive
// within the window the last one passes when it ends, opening the next window, so a
// burst ends with its final value and no more than one value passes per window.
template <typename T>
class TrailingThrottle {
public:
    TrailingThrottle(ThrottleTimer& timer, std::chrono::milliseconds window, std::function<void(const T&)> pass)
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

    ThrottleTimer& m_timer;
    std::chrono::milliseconds m_window;
    std::function<void(const T&)> m_pass;
    bool m_windowOpen = false;
    std::optional<T> m_trailing;
};

}  // namespace kaliro::nodes
