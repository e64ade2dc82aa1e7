#pragma once

#include <chrono>
#include <functional>

namespace kaliro::core_control {

// The single-shot timer of the always-on restart's pauses: a QTimer in the
// application, one the test fires itself in tests.
class RestartTimer {
public:
    virtual ~RestartTimer() = default;
    // `onTimeout` runs on the UI thread each time a started pause has passed.
    virtual void setOnTimeout(std::function<void()> onTimeout) = 0;
    // Starts the pause anew.
    virtual void start(std::chrono::milliseconds pause) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

}  // namespace kaliro::core_control
