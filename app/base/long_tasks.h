#pragma once

#include "app/base/listener_list.h"
#include "app/base/task.h"

#include <functional>
#include <optional>

namespace kaliro {

// Why a long task runs; the frame picks the message it shows from it.
enum class LongTaskPurpose {
    geoFilesForLookup,         // the geoip file an area lookup needs
    geoFilesForConfiguration,  // the full geo files a routing mode needs
};

struct LongTask {
    LongTaskPurpose purpose;
    TaskHandle handle;
};

// Where logic below the frame announces the long tasks it asks for, so that the frame
// shows them (their message bars) and nothing below it reaches into views. Observers
// are called at once, inside announce(), so a task's message is up before anything
// the task does can end it. UI thread.
class LongTasks {
public:
    void announce(const LongTask& task)
    {
        m_announcing = task;
        m_observers.notify();
        m_announcing.reset();
    }
    [[nodiscard]] StreamSubscription observe(std::function<void(const LongTask&)> observer)
    {
        return m_observers.add([this, observer = std::move(observer)] { observer(*m_announcing); });
    }

private:
    ListenerList m_observers{QStringLiteral("long task observer")};
    std::optional<LongTask> m_announcing;
};

// The application's.
LongTasks& longTasks();

}  // namespace kaliro
