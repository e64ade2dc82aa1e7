/*
 * Phrases the steps of signing in as requests to the back-end and leaves the sending, the time-out
 * and the reading of answers to the transport it was given. The token requests go through
 * postJson, so a refusal arrives as a failed future; authorizeUrl sends nothing and just builds an
 * address, and callFunction hands back the raw answer. Nothing is kept between calls: the caller
 * holds the verifier that belongs to a challenge and passes it to exchangeCode once the sign-in
 * comes back with a code.
 */
#include "app/frame/backend/auth_api.h"

namespace kaliro::frame {
namespace {

// The token path serves both the code exchange and the renewal; this query item is what tells them
// apart.
QUrlQuery grant(const char* type)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("grant_type"), QLatin1String(type));
    return query;
}

}  // namespace

QFuture<QJsonObject> AuthApi::requestEmailCode(const QString& email, const QString& challenge, const QUrl& redirectTo)
{
    return m_transport.postJson(QLatin1String(kOtpPath), {},
                                QJsonObject{{QStringLiteral("email"), email},
                                            {QStringLiteral("create_user"), true},
                                            {QStringLiteral("code_challenge"), challenge},
                                            {QStringLiteral("code_challenge_method"), QStringLiteral("s256")},
                                            {QStringLiteral("redirect_to"), redirectTo.toString(QUrl::FullyEncoded)}});
}

QFuture<QJsonObject> AuthApi::verifyEmailCode(const QString& email, const QString& code)
{
    return m_transport.postJson(QLatin1String(kVerifyPath), {},
                                QJsonObject{{QStringLiteral("type"), QStringLiteral("email")},
                                            {QStringLiteral("email"), email},
                                            {QStringLiteral("token"), code}});
}

QUrl AuthApi::authorizeUrl(const QString& provider, const QString& challenge, const QUrl& redirectTo) const
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("provider"), provider);
    query.addQueryItem(QStringLiteral("redirect_to"), redirectTo.toString(QUrl::FullyEncoded));
    query.addQueryItem(QStringLiteral("code_challenge"), challenge);
    query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("s256"));
    return m_transport.endpoint(QLatin1String(kAuthorizePath), query);
}

QFuture<QJsonObject> AuthApi::exchangeCode(const QString& code, const QString& verifier)
{
    return m_transport.postJson(QLatin1String(kTokenPath), grant("pkce"),
                                QJsonObject{{QStringLiteral("auth_code"), code}, {QStringLiteral("code_verifier"), verifier}});
}

QFuture<QJsonObject> AuthApi::refresh(const QString& refreshToken)
{
    return m_transport.postJson(QLatin1String(kTokenPath), grant("refresh_token"),
                                QJsonObject{{QStringLiteral("refresh_token"), refreshToken}});
}

QFuture<QJsonObject> AuthApi::logout(const QString& accessToken)
{
    // The body is an empty JSON object: the session to end is named by its access token in the
    // header, next to the public key that the transport adds under a header of its own.
    return m_transport.postJson(QLatin1String(kLogoutPath), {}, {},
                                {{QByteArrayLiteral("Authorization"), "Bearer " + accessToken.toUtf8()}});
}

QFuture<BackendReply> AuthApi::callFunction(const QString& name, const BackendFunctionRequest& request)
{
    const QUrl url = m_transport.endpoint(QLatin1String(kFunctionsPath) + QString::fromLatin1(QUrl::toPercentEncoding(name)));
    // Sent without postJson, so a status such as 404 still succeeds here, and no Content-Type is
    // added to the caller's headers.
    return m_transport.send(request.method, url, request.headers, request.body);
}

}  // namespace kaliro::frame
