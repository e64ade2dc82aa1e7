#pragma once

#include "app/base/error.h"
#include "app/base/replay_stream.h"

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace kaliro::frame {

// The signed-in user as the back-end knows it.
struct BackendUser {
    QString id;
    QString email;
    bool operator==(const BackendUser&) const = default;
};

// A signed-in session. The tokens are secrets: never logged, shown or written to the
// preferences file.
struct BackendSession {
    QString accessToken;
    QString refreshToken;
    QDateTime expiresAt;  // UTC
    BackendUser user;
    bool operator==(const BackendSession&) const = default;
};

// One change of the back-end client's session, delivered in order on the UI thread.
struct AuthChange {
    enum class Kind { initialSession, signedIn, signedOut, tokenRefreshed, userUpdated };
    Kind kind = Kind::initialSession;
    std::optional<BackendSession> session;  // none: signed out
};

// A call of one of the back-end's functions.
struct BackendFunctionRequest {
    QByteArray method = QByteArrayLiteral("POST");
    QList<QPair<QByteArray, QByteArray>> headers;
    std::optional<QByteArray> body;  // none: the request has no body
};

struct BackendFunctionResponse {
    int status = 0;
    QByteArray body;
};

// A function answered with a status outside 200 to 299.
class BackendFunctionError : public Error {
public:
    BackendFunctionError(int status, QString details, QString reason)
        : Error(QStringLiteral("Function failed with status %1: %2 %3").arg(status).arg(reason, details).trimmed()),
          m_status(status), m_details(std::move(details)), m_reason(std::move(reason))
    {}
    int status() const { return m_status; }
    const QString& details() const { return m_details; }
    const QString& reason() const { return m_reason; }

private:
    int m_status;
    QString m_details;
    QString m_reason;
};

// A sign-in callback link arrived while no browser sign-in was waiting for one (no
// PKCE verifier is kept): there is nothing to exchange.
class NoPendingSignInError : public Error {
public:
    NoPendingSignInError() : Error(QStringLiteral("No sign-in is waiting for this link")) {}
};

// What signing in asks of the hosted back-end's client. `BackendClient` serves it in
// the program; tests and the screenshot tools pass a double. UI thread.
class AuthBackend {
public:
    virtual ~AuthBackend() = default;

    // The current session, none while signed out. Synchronous: the stored session was
    // restored when the client was created.
    virtual std::optional<BackendSession> currentSession() const = 0;
    // Every later change of the session, in order, on `context`'s thread.
    [[nodiscard]] virtual StreamSubscription onAuthStateChange(QObject* context,
                                                               std::function<void(const AuthChange&)> listener) = 0;

    // Asks the back-end to e-mail a one-time code (the account is created when it does
    // not exist yet); the request carries a PKCE challenge and the redirect link.
    virtual QFuture<void> signInWithOtp(const QString& email, const QUrl& redirectTo) = 0;
    // Verifies an e-mailed code; on success the client holds a new session and reports
    // `signedIn` before the future finishes.
    virtual QFuture<void> verifyOtp(const QString& email, const QString& code) = 0;
    // Opens the provider's sign-in address in the system browser (PKCE flow). Finishes
    // once the browser was asked to open it; the session comes with the callback link.
    virtual QFuture<void> signInWithOAuth(const QString& provider, const QUrl& redirectTo) = 0;
    // Exchanges the code of a callback link for a session (reporting `signedIn` before
    // the future finishes). Fails with NoPendingSignInError when no sign-in waits.
    virtual QFuture<void> exchangeCodeFromLink(const QUrl& link) = 0;
    // Ends the session at the back-end and locally; the local session is cleared (and
    // `signedOut` reported) even when the back-end's answer is a failure.
    virtual QFuture<void> signOut() = 0;
    // Calls the back-end function `name`; fails with BackendFunctionError on a status
    // outside 200 to 299.
    virtual QFuture<BackendFunctionResponse> invokeFunction(const QString& name, const BackendFunctionRequest& request) = 0;
};

}  // namespace kaliro::frame
