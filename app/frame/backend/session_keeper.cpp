/*
 * Holds the current session in memory and mirrors it to a SessionStore. restore fills m_session
 * from the store within a deadline, while keep and forget change it at once and let the store
 * follow. m_restoring is set only while a restore is under way, and settleRestore ends it. When a
 * store operation's future fails, the failure is logged, and restore's future still succeeds.
 */
#include "app/frame/backend/session_keeper.h"

#include "app/base/app_logger.h"
#include "app/base/localization.h"
#include "app/base/notifier.h"

namespace kaliro::frame {

SessionKeeper::SessionKeeper(std::unique_ptr<SessionStore> store, QObject* parent) : QObject(parent), m_store(std::move(store))
{
    if (!m_store)
        throw std::logic_error("the back-end client has no session store");
}

QFuture<void> SessionKeeper::restore(std::unique_ptr<SingleShotTimer> deadline, std::chrono::milliseconds wait)
{
    // A call during a running restore shares its future; the deadline passed with it is never
    // started.
    if (m_restoring)
        return m_restoring->future();
    m_restoring = Completer<void>();
    // Taken before anything can settle the restore, because settleRestore empties m_restoring and
    // the catch branch below still has to return this future.
    const QFuture<void> restored = m_restoring->future();
    m_restoreDeadline = std::move(deadline);
    m_restoreDeadline->setOnTimeout([this] {
        settleRestore(QStringLiteral("the secure storage did not answer in time"));
    });
    m_restoreDeadline->start(wait);
    QFuture<std::optional<BackendSession>> loaded;
    try {
        loaded = m_store->load();
    } catch (const std::exception& error) {
        settleRestore(QString::fromStdString(error.what()));
        return restored;
    }
    whenFinished(loaded, this, [this](Outcome<std::optional<BackendSession>> stored) {
        if (!m_restoring)
            return;  // too late: the client started signed out
        // A session set by keep while the load was running is newer than the stored one and must
        // not be overwritten.
        if (stored.ok() && *stored.value && !m_session)
            m_session = *stored.value;
        settleRestore(stored.ok() ? QString() : errorText(stored.error));
    });
    return restored;
}

void SessionKeeper::settleRestore(const QString& failure)
{
    // Both the deadline and the load can end up here; the first one settles the restore.
    if (!m_restoring)
        return;
    if (!failure.isEmpty())
        appLogger().warning(QStringLiteral("Signed out at start: the stored sign-in could not be restored"), failure);
    else
        appLogger().debug(m_session ? QStringLiteral("Stored sign-in restored") : QStringLiteral("No stored sign-in"));
    m_restoreDeadline->stop();
    // The member is reset before succeed() is called, so whatever that sets off finds the restore
    // already over.
    const Completer<void> done = *m_restoring;
    m_restoring.reset();
    done.succeed();
}

void SessionKeeper::keep(const BackendSession& session)
{
    // Set before the save starts, so the session is usable even if it cannot be stored.
    m_session = session;
    QFuture<void> saved;
    try {
        saved = m_store->save(session);
    } catch (...) {
        // A throw from the call itself becomes a failed future, so one handler covers both ways of
        // failing.
        saved = failedFuture(std::current_exception());
    }
    whenFinished(saved, this, [this](Outcome<void> done) {
        if (done.ok())
            return;
        appLogger().warning(QStringLiteral("The sign-in is kept for this run only"), errorText(done.error));
        // exchange returns the old value: the first failed save gets false and shows the notice,
        // later ones get true and are only logged.
        if (std::exchange(m_noticeShown, true))
            return;
        showSnackbar(tr2(QStringLiteral("Signed in for this session only: no secure storage is available to remember the sign-in"),
                         QStringLiteral("仅本次运行保持登录：没有可用的安全存储来记住登录状态")));
    });
}

void SessionKeeper::forget()
{
    m_session.reset();
    QFuture<void> cleared;
    try {
        cleared = m_store->clear();
    } catch (...) {
        cleared = failedFuture(std::current_exception());
    }
    whenFinished(cleared, this, [](Outcome<void> done) {
        if (!done.ok())
            appLogger().warning(QStringLiteral("The stored sign-in could not be removed"), errorText(done.error));
    });
}

}  // namespace kaliro::frame
