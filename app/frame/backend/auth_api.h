#pragma once

#include "app/frame/account/auth_backend.h"
#include "app/frame/backend/backend_transport.h"

#include <QFuture>
#include <QJsonObject>
#include <QString>
#include <QUrl>

namespace kaliro::frame {

// The back-end's sign-in and function endpoints (the README lists their forms). The
// session answers come back as JSON objects (sessionFromAnswer reads them); failures
// are BackendError with the back-end's message. UI thread.
class AuthApi {
public:
    static constexpr char kOtpPath[] = "/auth/v1/otp";
    static constexpr char kVerifyPath[] = "/auth/v1/verify";
    static constexpr char kAuthorizePath[] = "/auth/v1/authorize";
    static constexpr char kTokenPath[] = "/auth/v1/token";
    static constexpr char kLogoutPath[] = "/auth/v1/logout";
    static constexpr char kFunctionsPath[] = "/functions/v1/";

    explicit AuthApi(BackendTransport& transport) : m_transport(transport) {}

    // E-mails a one-time code (creating the account when there is none).
    QFuture<QJsonObject> requestEmailCode(const QString& email, const QString& challenge, const QUrl& redirectTo);
    QFuture<QJsonObject> verifyEmailCode(const QString& email, const QString& code);
    // The address the browser opens for a provider's sign-in.
    QUrl authorizeUrl(const QString& provider, const QString& challenge, const QUrl& redirectTo) const;
    QFuture<QJsonObject> exchangeCode(const QString& code, const QString& verifier);
    QFuture<QJsonObject> refresh(const QString& refreshToken);
    QFuture<QJsonObject> logout(const QString& accessToken);
    // Any status comes back as an answer; invokeFunction of the client judges it.
    QFuture<BackendReply> callFunction(const QString& name, const BackendFunctionRequest& request);

private:
    BackendTransport& m_transport;
};

}  // namespace kaliro::frame
