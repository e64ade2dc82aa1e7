/*
 * Schedules automatic starts of the core on a single timer. runEnded() arms it, the timeout runs
 * startAutomatically(), and a start that fails with the core disconnected goes back to runEnded(),
 * which closes the retry loop. The preferences are tested both when arming and at the timeout,
 * since they can change during the wait.
 */
#include "app/core_control/controller/always_on_restart.h"

#include "app/core_control/controller/run_lifecycle.h"
#include "app/base/app_logger.h"
#include "app/base/preference_store.h"

namespace kaliro::core_control {

using namespace std::chrono_literals;

namespace {

// Null when a timer was given. m_ownTimer has to stay declared ahead of m_timer, because the
// reference may be bound to the object it holds.
std::unique_ptr<SingleShotTimer> ownTimerUnless(SingleShotTimer* given)
{
    return given ? nullptr : std::make_unique<QtSingleShotTimer>();
}

}  // namespace

AlwaysOnRestart::AlwaysOnRestart(QObject* context, PreferenceStore& prefs, RunLifecycle& run, SingleShotTimer* timer,
                                 std::chrono::milliseconds pause, std::chrono::milliseconds limit)
    : m_context(context),
      m_prefs(prefs),
      m_run(run),
      m_ownTimer(ownTimerUnless(timer)),
      m_timer(timer ? *timer : *m_ownTimer),
      m_pause(pause),
      m_limit(limit),
      m_nextPause(pause)
{
    m_timer.setOnTimeout([this] { startAutomatically(); });
}

AlwaysOnRestart::~AlwaysOnRestart()
{
    m_timer.stop();
    // A timer passed in can outlive this object, so the callback that captures `this` is taken off
    // it.
    m_timer.setOnTimeout({});
}

void AlwaysOnRestart::runConnected()
{
    m_restartImmediately = true;
    m_nextPause = m_pause;
}

void AlwaysOnRestart::runEnded()
{
    if (!m_prefs.connect() || !m_prefs.alwaysOn() || m_run.restarting() || m_exiting || m_timer.isActive())
        return;
    std::chrono::milliseconds pause = 0ms;
    if (m_restartImmediately) {
        m_restartImmediately = false;
    } else {
        // With a pause of 1 s and a limit of 5 s, runs that keep ending without a connection wait
        // 0, 1, 2, 4, 5 and again 5 s.
        pause = m_nextPause;
        m_nextPause = std::min(m_nextPause * 2, m_limit);
    }
    m_timer.start(pause);
}

void AlwaysOnRestart::cancel() { m_timer.stop(); }

void AlwaysOnRestart::setExiting()
{
    m_exiting = true;
    m_timer.stop();
}

void AlwaysOnRestart::startAutomatically()
{
    if (!m_prefs.connect() || !m_prefs.alwaysOn() || m_run.restarting() || m_exiting)
        return;
    if (m_run.starting()) {
        // A start is still finishing; look again once it has.
        m_timer.start(m_nextPause);
        return;
    }
    whenFinished(m_run.start(), m_context, [this](Outcome<void> started) {
        if (started.ok())
            return;
        appLogger().warning(QStringLiteral("always-on start error"), errorText(started.error));
        // Not every failure makes the runner report again (a failed build never
        // reaches it): the next try is scheduled here, at most one at a time.
        if (m_run.status() == ZuelStatus::disconnected)
            runEnded();
    });
}

}  // namespace kaliro::core_control
