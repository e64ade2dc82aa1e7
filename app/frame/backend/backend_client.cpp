/*
 * Holds the life of one session: a sign-in answer is turned into a session, stored by the keeper,
 * scheduled for renewal and announced to the listeners. The new sessions of the code, link and
 * renewal paths all pass through startSession, and the ends through endSession, so storage, timer,
 * generation and listeners change together. The browser and e-mail link paths take two calls: the
 * first keeps a verifier and sends its challenge, the second exchanges the link's code with that
 * verifier. A renewal is started by the refresher and checks the generation before it touches
 * anything.
 */
#include "app/frame/backend/backend_client.h"

#include "app/base/app_logger.h"
#include "app/base/futures.h"
#include "app/frame/backend/backend_transport.h"
#include "app/frame/backend/pkce.h"
#include "app/frame/backend/secret_session_store.h"
#include "app/frame/backend/session_json.h"
#include "app/frame/backend/session_keeper.h"
#include "app/frame/settings/url_launcher.h"
#include "app/secrets/keychain_secret_store.h"

#include <QUrlQuery>

#include <stdexcept>

namespace kaliro::frame {
namespace {

// Passes on success or failure and drops the value, for requests whose JSON answer the caller has
// no use for.
template <typename T>
QFuture<void> withoutResult(QFuture<T> future, QObject* receiver)
{
    Completer<void> done;
    whenFinished(future, receiver, [done](Outcome<T> outcome) {
        if (outcome.ok())
            done.succeed();
        else
            done.fail(outcome.error);
    });
    return done.future();
}

// The back-end refuses the refresh token itself (used, revoked, expired): the session
// is over, unlike after a passing failure of the network or the service.
bool refreshTokenRefused(const std::exception_ptr& error)
{
    // An exception_ptr shows its type only when rethrown, so `error` must not be null. Errors of
    // other types, such as the transport's time-out, end in the second handler and count as not
    // refused.
    try {
        std::rethrow_exception(error);
    } catch (const BackendError& refused) {
        return refused.code() == QStringLiteral("invalid_grant");
    } catch (...) {
        return false;
    }
}

QString changeName(AuthChange::Kind kind)
{
    switch (kind) {
    case AuthChange::Kind::initialSession: return QStringLiteral("initialSession");
    case AuthChange::Kind::signedIn: return QStringLiteral("signedIn");
    case AuthChange::Kind::signedOut: return QStringLiteral("signedOut");
    case AuthChange::Kind::tokenRefreshed: return QStringLiteral("tokenRefreshed");
    case AuthChange::Kind::userUpdated: return QStringLiteral("userUpdated");
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can point out an enumerator added later.
    return {};
}

}  // namespace

BackendEnvironment BackendEnvironment::forProgram(const QString& service)
{
    BackendEnvironment environment;
    environment.sessionStore = std::make_unique<SecretSessionStore>(std::make_shared<KeychainSecretStore>(SecureStorageOptions{service}));
    environment.urlLauncher = &desktopUrlLauncher();
    environment.clock = [] { return QDateTime::currentDateTimeUtc(); };
    environment.refreshTimer = std::make_unique<QtSingleShotTimer>();
    return environment;
}

// The members are initialised in the order of their declaration: m_api needs the transport and
// m_refresher needs m_clock, so these must stay declared before their users.
BackendClient::BackendClient(BackendConfig config, BackendEnvironment environment, QObject* parent)
    : QObject(parent),
      m_transport(new BackendTransport(std::move(config), this)),
      m_api(*m_transport),
      m_keeper(new SessionKeeper(std::move(environment.sessionStore), this)),
      m_launcher(environment.urlLauncher),
      m_clock(std::move(environment.clock)),
      m_refresher(this, m_clock, std::move(environment.refreshTimer), [this] { return refreshSession(); })
{
    if (!m_launcher || !m_clock)
        throw std::logic_error("the back-end client has no URL launcher or clock");
}

BackendClient::~BackendClient() = default;

const QUrl& BackendClient::url() const { return m_transport->config().url; }

const QString& BackendClient::publicKey() const { return m_transport->config().publicKey; }

QFuture<void> BackendClient::restoreSession(std::unique_ptr<SingleShotTimer> deadline)
{
    Completer<void> done;
    // The outcome is not looked at: whether a session is there decides. Listeners are not notified
    // from here, so callers read currentSession once the future is done.
    whenFinished(m_keeper->restore(std::move(deadline)), this, [this, done](Outcome<void>) {
        if (const auto& session = m_keeper->session())
            m_refresher.scheduleFor(session->expiresAt);
        done.succeed();
    });
    return done.future();
}

std::optional<BackendSession> BackendClient::currentSession() const { return m_keeper->session(); }

StreamSubscription BackendClient::onAuthStateChange(QObject* context, std::function<void(const AuthChange&)> listener)
{
    return m_listeners.add(context, std::move(listener));
}

// A new verifier replaces the one before, so of several sign-ins started in a row only the last
// can be finished by its link.
QString BackendClient::keepNewVerifier()
{
    PkcePair pair = makePkcePair();
    m_pendingVerifier = std::move(pair.verifier);
    return pair.challenge;
}

QFuture<void> BackendClient::signInWithOtp(const QString& email, const QUrl& redirectTo)
{
    // The verifier is kept before the request goes out, so it is in place however soon the link is
    // opened.
    return withoutResult(m_api.requestEmailCode(email, keepNewVerifier(), redirectTo), this);
}

QFuture<void> BackendClient::verifyOtp(const QString& email, const QString& code)
{
    return takeSession(m_api.verifyEmailCode(email, code), AuthChange::Kind::signedIn);
}

QFuture<void> BackendClient::signInWithOAuth(const QString& provider, const QUrl& redirectTo)
{
    // The future is done as soon as the address is handed to the launcher. It does not mean signed
    // in: the session comes later, through exchangeCodeFromLink.
    m_launcher->openUrl(m_api.authorizeUrl(provider, keepNewVerifier(), redirectTo));
    return doneFuture();
}

QFuture<void> BackendClient::exchangeCodeFromLink(const QUrl& link)
{
    if (!m_pendingVerifier)
        return failedFuture(NoPendingSignInError());
    const QUrlQuery query(link);
    // The readable description is preferred to the short code: a link with just
    // error=access_denied fails with the text "access_denied". A refusal, like a link without a
    // code, leaves the verifier pending, since it is taken only further down.
    QString refusal = query.queryItemValue(QStringLiteral("error_description"), QUrl::FullyDecoded);
    if (refusal.isEmpty())
        refusal = query.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
    if (!refusal.isEmpty())
        return failedFuture(Error(refusal));
    const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    if (code.isEmpty())
        return failedFuture(Error(QStringLiteral("The sign-in link carries no code")));
    // A code is exchanged once: the verifier goes with this attempt, whatever its outcome.
    const QString verifier = *std::exchange(m_pendingVerifier, std::nullopt);
    return takeSession(m_api.exchangeCode(code, verifier), AuthChange::Kind::signedIn);
}

QFuture<void> BackendClient::signOut()
{
    // A copy, because endSession forgets the kept session while its access token is still needed
    // for the request after it.
    const std::optional<BackendSession> session = m_keeper->session();
    if (!session)
        return doneFuture();
    // Signed out here first: a back-end that fails or does not answer leaves no session behind.
    endSession();
    // The future tells how the back-end took the sign-out; this side is signed out already, even
    // when it fails.
    return withoutResult(m_api.logout(session->accessToken), this);
}

QFuture<BackendFunctionResponse> BackendClient::invokeFunction(const QString& name, const BackendFunctionRequest& request)
{
    Completer<BackendFunctionResponse> done;
    whenFinished(m_api.callFunction(name, request), this, [done](Outcome<BackendReply> reply) {
        if (!reply.ok())
            return done.fail(reply.error);
        if (reply.value->status < 200 || reply.value->status > 299) {
            QString details = backendMessage(reply.value->body);
            // An error body that is not JSON, or has no message, is quoted instead, cut to its
            // first 500 bytes to keep the error text short.
            if (details.isEmpty())
                details = QString::fromUtf8(reply.value->body.left(500));
            return done.fail(std::make_exception_ptr(BackendFunctionError(reply.value->status, details, reply.value->reason)));
        }
        done.succeed(BackendFunctionResponse{reply.value->status, reply.value->body});
    });
    return done.future();
}

QFuture<void> BackendClient::takeSession(QFuture<QJsonObject> answer, AuthChange::Kind kind)
{
    Completer<void> done;
    whenFinished(answer, this, [this, done, kind](Outcome<QJsonObject> answered) {
        // Both a failed request and an answer that sessionFromAnswer rejects leave through the
        // catch, so the caller gets one kind of failed future. The session is started before the
        // future succeeds: whoever waits on it finds currentSession already set.
        try {
            if (!answered.ok())
                std::rethrow_exception(answered.error);
            startSession(sessionFromAnswer(*answered.value, m_clock()), kind);
            done.succeed();
        } catch (...) {
            done.fail(std::current_exception());
        }
    });
    return done.future();
}

void BackendClient::startSession(const BackendSession& session, AuthChange::Kind kind)
{
    // The generation, the store and the timer are updated before the listeners hear of it, so a
    // listener that asks for currentSession sees the new one and may sign out at once.
    ++m_generation;
    m_keeper->keep(session);
    m_refresher.scheduleFor(session.expiresAt);
    appLogger().debug(QStringLiteral("Back-end session: ") + changeName(kind));
    m_listeners.notify(AuthChange{kind, session});
}

void BackendClient::endSession()
{
    ++m_generation;
    // Stopped before the session is forgotten and announced, so no renewal stays scheduled for a
    // session that has ended.
    m_refresher.stop();
    m_keeper->forget();
    appLogger().debug(QStringLiteral("Back-end session: ") + changeName(AuthChange::Kind::signedOut));
    m_listeners.notify(AuthChange{AuthChange::Kind::signedOut, std::nullopt});
}

QFuture<void> BackendClient::refreshSession()
{
    const std::optional<BackendSession> session = m_keeper->session();
    if (!session)
        return doneFuture();
    Completer<void> done;
    // The generation is captured by value at sending. Sent at 4, with a sign-out in between
    // raising it to 5, the answer no longer matches and is dropped, whether it is a success or a
    // failure.
    whenFinished(m_api.refresh(session->refreshToken), this, [this, done, generation = m_generation](Outcome<QJsonObject> answer) {
        if (generation != m_generation)
            return done.succeed();  // signed out, or in anew, meanwhile
        try {
            if (!answer.ok())
                std::rethrow_exception(answer.error);
            startSession(sessionFromAnswer(*answer.value, m_clock()), AuthChange::Kind::tokenRefreshed);
            return done.succeed();
        } catch (...) {
            // An unreadable answer is put in the place of the request's error, so the code below
            // treats it like any other failed renewal.
            answer.error = std::current_exception();
        }
        // Only a refused token ends the session; after any other failure the session is kept and
        // the refresher tries again. The future fails in both cases.
        if (refreshTokenRefused(answer.error)) {
            appLogger().warning(QStringLiteral("Signed out: the session can no longer be renewed"), errorText(answer.error));
            endSession();
        } else {
            appLogger().warning(QStringLiteral("The session could not be renewed; trying again later"), errorText(answer.error));
            m_refresher.retryLater();
        }
        done.fail(answer.error);
    });
    return done.future();
}

}  // namespace kaliro::frame
