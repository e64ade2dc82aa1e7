#pragma once

#include "app/base/replay_stream.h"
#include "app/frame/account/app_user.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <optional>

namespace kaliro::frame {

class AuthBackend;
struct AuthChange;

// The application's only way to the back-end's sign-in: the signed-in user, the
// e-mailed one-time code, the browser sign-ins, signing out and deleting the account.
// UI thread.
class AuthRepository : public QObject {
    Q_OBJECT
public:
    // Starts with the user of the back-end's current (stored) session and follows its
    // session changes.
    explicit AuthRepository(AuthBackend& backend, QObject* parent = nullptr);

    const std::optional<AppUser>& currentUser() const { return m_currentUser; }
    // Replay-latest, seeded with the current user: a new listener first receives it.
    const ReplayStream<std::optional<AppUser>>& userStream() const { return m_userStream; }

    // E-mails a one-time code to the address (creating the account when there is none).
    QFuture<void> sendEmailCode(const QString& email);
    // Signs in with the e-mailed code; fails with the back-end's error.
    QFuture<void> verifyEmailCode(const QString& email, const QString& code);
    // Open the provider's sign-in in the system browser; they finish once the browser was
    // asked to, the session comes later with the callback link.
    QFuture<void> signInWithGoogle();
    QFuture<void> signInWithMicrosoft();
    // Fails with "Log out failed" whatever went wrong.
    QFuture<void> logOut();
    // Calls the back-end's "delete-account" with the session's token, then starts signing
    // out; fails with "No Current User", "No Token" or the function's error (the user
    // then stays signed in).
    QFuture<void> deleteAccount();

private:
    void onAuthStateChange(const AuthChange& change);

    AuthBackend& m_backend;
    std::optional<AppUser> m_currentUser;
    ReplayStream<std::optional<AppUser>> m_userStream;
    StreamSubscription m_changes;
};

// Where browser sign-ins and e-mailed links lead back to.
inline constexpr const char* kLoginCallback = "kaliro://login-callback/";

}  // namespace kaliro::frame
