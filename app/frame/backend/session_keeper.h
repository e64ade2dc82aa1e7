#pragma once

#include "app/base/futures.h"
#include "app/base/single_shot_timer.h"
#include "app/frame/account/auth_backend.h"
#include "app/frame/backend/session_store.h"

#include <QFuture>
#include <QObject>

#include <chrono>
#include <memory>
#include <optional>

namespace kaliro::frame {

// The current session: in memory for the client's synchronous answers, and in the
// session store for the next run. When the store cannot keep it (no secret service),
// the session stays in memory for this run only and the user is told once; it is
// never written anywhere else. UI thread.
class SessionKeeper : public QObject {
public:
    static constexpr std::chrono::milliseconds kRestoreWait{3000};

    explicit SessionKeeper(std::unique_ptr<SessionStore> store, QObject* parent = nullptr);

    const std::optional<BackendSession>& session() const { return m_session; }

    // Takes the stored session as the current one. Never fails: a storage that fails or
    // does not answer within `wait` (a keyring prompt must not hold the start) leaves
    // the client signed out, and the reason is logged.
    QFuture<void> restore(std::unique_ptr<SingleShotTimer> deadline, std::chrono::milliseconds wait = kRestoreWait);
    void keep(const BackendSession& session);
    // Signed out here at once; the store is cleared in the background (a failure is logged).
    void forget();

private:
    void settleRestore(const QString& failure);

    std::unique_ptr<SessionStore> m_store;
    std::optional<BackendSession> m_session;
    std::unique_ptr<SingleShotTimer> m_restoreDeadline;
    std::optional<Completer<void>> m_restoring;
    bool m_noticeShown = false;
};

}  // namespace kaliro::frame
