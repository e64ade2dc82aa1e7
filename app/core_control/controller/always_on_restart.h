#pragma once

#include "app/base/single_shot_timer.h"

#include <QObject>

#include <chrono>
#include <memory>

namespace kaliro {
class PreferenceStore;
}

namespace kaliro::core_control {

class RunLifecycle;

// When `connect` and `alwaysOn` are set and the run ends, the core is started again:
// at once after a run that reached connected (and at launch), otherwise after a
// pause that doubles from `pause` up to `limit` while starts keep failing. Never
// while a restart runs or after setExiting().
class AlwaysOnRestart {
public:
    // `timer` may be null: a QTimer of this part's own is used.
    AlwaysOnRestart(QObject* context, PreferenceStore& prefs, RunLifecycle& run, SingleShotTimer* timer,
                    std::chrono::milliseconds pause, std::chrono::milliseconds limit);
    ~AlwaysOnRestart();

    // The run reached connected: the next restart is immediate again.
    void runConnected();
    // The run ended: a restart is scheduled, at most one at a time.
    void runEnded();
    // A start begins: a scheduled restart is not needed any more.
    void cancel();
    void setExiting();
    bool exiting() const { return m_exiting; }

private:
    void startAutomatically();

    QObject* m_context;
    PreferenceStore& m_prefs;
    RunLifecycle& m_run;
    std::unique_ptr<SingleShotTimer> m_ownTimer;
    SingleShotTimer& m_timer;
    const std::chrono::milliseconds m_pause;
    const std::chrono::milliseconds m_limit;
    bool m_restartImmediately = true;
    std::chrono::milliseconds m_nextPause;
    bool m_exiting = false;
};

}  // namespace kaliro::core_control
