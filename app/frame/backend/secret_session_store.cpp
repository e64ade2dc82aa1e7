/*
 * Keeps the session as JSON text under one fixed key of a SecretStore. Each store method starts a
 * single storage operation and sends its future through sayingTheSignIn, which rewords a storage
 * failure so that it speaks of the sign-in.
 */
#include "app/frame/backend/secret_session_store.h"

#include "app/base/flow.h"
#include "app/base/futures.h"
#include "app/frame/backend/session_json.h"

#include <QCoreApplication>

namespace kaliro::frame {
namespace {

const QString& sessionKey()
{
    static const QString key = QLatin1String(SecretSessionStore::kKey);
    return key;
}

// The storage's failure as the sign-in's: "The secure storage cannot <what> the sign-in: <reason>".
template <typename T>
QFuture<T> sayingTheSignIn(QFuture<T> future, const QString& what)
{
    // Matches SecretStoreError alone; the Error that load's parsing step can throw already has its
    // own wording.
    return withFailureReplaced<SecretStoreError>(std::move(future), [what](const SecretStoreError& error) {
        return std::make_exception_ptr(Error(QStringLiteral("The secure storage cannot %1 the sign-in: %2").arg(what, error.reason())));
    });
}

}  // namespace

QFuture<std::optional<BackendSession>> SecretSessionStore::load()
{
    QFuture<std::optional<BackendSession>> loaded =
        flow(QCoreApplication::instance(), m_secrets->read(sessionKey()))
            .then([](const std::optional<QString>& text) -> std::optional<BackendSession> {
                // A missing entry is the signed-out state, so it gives an empty result before any
                // parsing is tried.
                if (!text)
                    return std::nullopt;
                return sessionFromStoredBytes(text->toUtf8());
            })
            .future();
    return sayingTheSignIn(std::move(loaded), QStringLiteral("read"));
}

QFuture<void> SecretSessionStore::save(const BackendSession& session)
{
    // The bytes are UTF-8 JSON, so turning them into a QString here and back in load loses
    // nothing.
    return sayingTheSignIn(m_secrets->write(sessionKey(), QString::fromUtf8(storedSessionBytes(session))), QStringLiteral("keep"));
}

QFuture<void> SecretSessionStore::clear()
{
    return sayingTheSignIn(m_secrets->remove(sessionKey()), QStringLiteral("forget"));
}

}  // namespace kaliro::frame
