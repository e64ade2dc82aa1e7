#pragma once

#include "app/base/single_shot_timer.h"
#include "app/frame/account/auth_backend.h"
#include "app/frame/backend/auth_api.h"
#include "app/frame/backend/auth_change_listeners.h"
#include "app/frame/backend/backend_config.h"
#include "app/frame/backend/session_store.h"
#include "app/frame/backend/token_refresher.h"

#include <QDateTime>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace kaliro::frame {

class BackendTransport;
class SessionKeeper;
class UrlLauncher;

// What the client takes from the world around it; tests pass an in-memory store, a
// recording launcher, their clock and a timer they fire.
struct BackendEnvironment {
    std::unique_ptr<SessionStore> sessionStore;
    UrlLauncher* urlLauncher = nullptr;  // not owned; opens the browser sign-in's address
    std::function<QDateTime()> clock;
    std::unique_ptr<SingleShotTimer> refreshTimer;

    // The secure storage under `service`, the desktop's browser, the system clock, a QTimer.
    static BackendEnvironment forProgram(const QString& service);
};

// The client of the hosted back-end: sign-in with an e-mailed code or in the browser
// (PKCE), the session kept between runs and renewed before it expires, sign-out and the
// back-end's functions. UI thread. Replies that arrive after the client is gone are
// dropped; their futures are cancelled.
class BackendClient final : public QObject, public AuthBackend {
public:
    // Throws std::invalid_argument for a configuration checkBackendConfig refuses, and
    // std::logic_error without a store, launcher, clock or timer.
    BackendClient(BackendConfig config, BackendEnvironment environment, QObject* parent = nullptr);
    ~BackendClient() override;

    const QUrl& url() const;
    const QString& publicKey() const;

    // Takes the stored session (never fails; see SessionKeeper::restore) and schedules
    // its renewal. Done once, at start, before anybody asks for the session.
    QFuture<void> restoreSession(std::unique_ptr<SingleShotTimer> deadline = std::make_unique<QtSingleShotTimer>());

    std::optional<BackendSession> currentSession() const override;
    [[nodiscard]] StreamSubscription onAuthStateChange(QObject* context, std::function<void(const AuthChange&)> listener) override;
    QFuture<void> signInWithOtp(const QString& email, const QUrl& redirectTo) override;
    QFuture<void> verifyOtp(const QString& email, const QString& code) override;
    QFuture<void> signInWithOAuth(const QString& provider, const QUrl& redirectTo) override;
    QFuture<void> exchangeCodeFromLink(const QUrl& link) override;
    QFuture<void> signOut() override;
    QFuture<BackendFunctionResponse> invokeFunction(const QString& name, const BackendFunctionRequest& request) override;

private:
    // A session answer becomes the current session, reported as `kind`.
    QFuture<void> takeSession(QFuture<QJsonObject> answer, AuthChange::Kind kind);
    void startSession(const BackendSession& session, AuthChange::Kind kind);
    void endSession();
    QFuture<void> refreshSession();
    QString keepNewVerifier();

    BackendTransport* m_transport;
    AuthApi m_api;
    SessionKeeper* m_keeper;
    UrlLauncher* m_launcher;
    std::function<QDateTime()> m_clock;
    TokenRefresher m_refresher;
    AuthChangeListeners m_listeners;
    // The verifier of the last sign-in that waits for its callback link.
    std::optional<QString> m_pendingVerifier;
    // Counts the session's changes, so that a renewal answered after a sign-out or a new
    // sign-in is dropped instead of bringing the old session back.
    quint64 m_generation = 0;
};

}  // namespace kaliro::frame
