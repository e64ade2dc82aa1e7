/*
 * Maps the back-end's sessions to plain users and passes the sign-in calls on to it. No call here
 * sets the user itself: a sign-in or sign-out reaches m_currentUser and the stream through
 * onAuthStateChange(). The code and browser sign-ins hand back the back-end's future unchanged,
 * while logOut() and deleteAccount() finish a future of their own.
 */
#include "app/frame/account/auth_repository.h"

#include "app/base/app_logger.h"
#include "app/base/futures.h"
#include "app/frame/account/auth_backend.h"

namespace kaliro::frame {
namespace {

// Copies the id and email alone, so the tokens do not reach the user stream.
std::optional<AppUser> userOf(const std::optional<BackendSession>& session)
{
    if (!session)
        return std::nullopt;
    return AppUser{session->user.id, session->user.email};
}

QUrl loginCallback()
{
    return QUrl(QString::fromLatin1(kLoginCallback));
}

}  // namespace

AuthRepository::AuthRepository(AuthBackend& backend, QObject* parent)
    : QObject(parent),
      m_backend(backend),
      m_currentUser(userOf(backend.currentSession())),
      m_userStream(m_currentUser)
{
    // Only later changes arrive here, so the starting user had to be read from currentSession()
    // above.
    m_changes = m_backend.onAuthStateChange(this, [this](const AuthChange& change) { onAuthStateChange(change); });
}

void AuthRepository::onAuthStateChange(const AuthChange& change)
{
    // Set before publishing, so a listener that calls currentUser() gets the value it was just
    // handed.
    m_currentUser = userOf(change.session);
    // The session carries the tokens: only its user is written.
    appLogger().debug(QStringLiteral("authStateChange, current user: ") + describeUser(m_currentUser));
    // Token refreshes publish the same user again; the controller keeps equal states
    // from the views.
    m_userStream.publish(m_currentUser);
}

QFuture<void> AuthRepository::sendEmailCode(const QString& email)
{
    return m_backend.signInWithOtp(email, loginCallback());
}

QFuture<void> AuthRepository::verifyEmailCode(const QString& email, const QString& code)
{
    return m_backend.verifyOtp(email, code);
}

QFuture<void> AuthRepository::signInWithGoogle()
{
    return m_backend.signInWithOAuth(QStringLiteral("google"), loginCallback());
}

QFuture<void> AuthRepository::signInWithMicrosoft()
{
    return m_backend.signInWithOAuth(QStringLiteral("azure"), loginCallback());
}

QFuture<void> AuthRepository::logOut()
{
    Completer<void> done;
    whenFinished(m_backend.signOut(), this, [done](Outcome<void> outcome) {
        if (outcome.ok()) {
            done.succeed();
            return;
        }
        // The cause goes to the log; the caller gets the fixed text.
        appLogger().error(QStringLiteral("Log out failed"), errorText(outcome.error));
        done.fail(QStringLiteral("Log out failed"));
    });
    return done.future();
}

QFuture<void> AuthRepository::deleteAccount()
{
    if (!m_currentUser)
        return failedFuture(Error(QStringLiteral("No Current User")));
    // The token is read from the back-end at each call, since the repository keeps only the user.
    const std::optional<BackendSession> session = m_backend.currentSession();
    if (!session || session->accessToken.isEmpty())
        return failedFuture(Error(QStringLiteral("No Token")));
    BackendFunctionRequest request;
    request.method = QByteArrayLiteral("POST");
    request.headers.append({QByteArrayLiteral("Authorization"), "Bearer " + session->accessToken.toUtf8()});
    Completer<void> done;
    whenFinished(m_backend.invokeFunction(QStringLiteral("delete-account"), request), this,
        [this, done](Outcome<BackendFunctionResponse> outcome) {
            // Returning before signOut() keeps the session, so the deletion can be tried again.
            if (!outcome.ok()) {
                done.fail(outcome.error);
                return;
            }
            // Not awaited: the sign-out's change clears the user, and the back-end client
            // drops the local session even when the back-end does not answer.
            (void)m_backend.signOut();
            // Does not wait for the signed-out change, so m_currentUser may still hold the deleted
            // user when this future finishes.
            done.succeed();
        });
    return done.future();
}

}  // namespace kaliro::frame
