#pragma once

#include <QTimer>

#include <chrono>
#include <functional>

namespace kaliro {

// A single-shot timer behind an interface, so that logic which waits (the always-on
// restart's pauses, a throttle's window) is tested with one the test fires itself.
class SingleShotTimer {
public:
    virtual ~SingleShotTimer() = default;
    // `onTimeout` runs on the UI thread each time a started wait has passed.
    virtual void setOnTimeout(std::function<void()> onTimeout) = 0;
    // Starts the wait anew.
    virtual void start(std::chrono::milliseconds wait) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

// The application's: a QTimer.
class QtSingleShotTimer final : public SingleShotTimer {
public:
    QtSingleShotTimer();
    void setOnTimeout(std::function<void()> onTimeout) override;
    void start(std::chrono::milliseconds wait) override;
    void stop() override;
    bool isActive() const override;

private:
    QTimer m_timer;
    std::function<void()> m_onTimeout;
};

}  // namespace kaliro
