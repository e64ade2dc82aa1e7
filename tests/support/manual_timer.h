/*
 * Lets a test decide when a timeout happens: start() ignores the interval and only marks the timer
 * running, and the callback runs when the test calls fire().
 */
#pragma once

#include "app/base/single_shot_timer.h"

#include <functional>

namespace kaliro::testenv {

// A timer the test fires itself.
class ManualTimer : public SingleShotTimer {
public:
    void setOnTimeout(std::function<void()> onTimeout) override { m_onTimeout = std::move(onTimeout); }
    void start(std::chrono::milliseconds) override { running = true; }
    void stop() override { running = false; }
    bool isActive() const override { return running; }
    // Doesn't check `running`, so it also fires a stopped timer; a callback must have been set.
    void fire()
    {
        // Cleared before the callback, so one that calls start() again leaves the timer running.
        running = false;
        m_onTimeout();
    }
    bool running = false;

private:
    std::function<void()> m_onTimeout;
};

}  // namespace kaliro::testenv
