/*
 * Converts a session between the service's answer, its stored JSON form and BackendSession. The
 * two readers each work out the expiry their own way and then share sessionFrom, which rejects
 * incomplete sessions. An invalid QDateTime tells it that the expiry was missing or unusable.
 */
#include "app/frame/backend/session_json.h"

#include <QJsonDocument>

namespace kaliro::frame {
namespace {

BackendSession sessionFrom(const QJsonObject& object, const QDateTime& expiresAt)
{
    const QJsonObject user = object.value(QStringLiteral("user")).toObject();
    BackendSession session{object.value(QStringLiteral("access_token")).toString(),
                           object.value(QStringLiteral("refresh_token")).toString(), expiresAt,
                           BackendUser{user.value(QStringLiteral("id")).toString(), user.value(QStringLiteral("email")).toString()}};
    // The email is not among the required parts: without one the session is accepted and its email
    // stays empty.
    if (session.accessToken.isEmpty() || session.refreshToken.isEmpty() || session.user.id.isEmpty() || !session.expiresAt.isValid())
        throw Error(QStringLiteral("The sign-in service's session is incomplete"));
    return session;
}

}  // namespace

BackendSession sessionFromAnswer(const QJsonObject& answer, const QDateTime& now)
{
    // A missing or non-numeric value becomes -1 and is refused like any negative one. With 3600
    // and `now` at 12:00 UTC the session expires at 13:00 UTC.
    const qint64 seconds = answer.value(QStringLiteral("expires_in")).toInteger(-1);
    return sessionFrom(answer, seconds < 0 ? QDateTime() : now.toUTC().addSecs(seconds));
}

QByteArray storedSessionBytes(const BackendSession& session)
{
    const QJsonObject object{
        {QStringLiteral("access_token"), session.accessToken},
        {QStringLiteral("refresh_token"), session.refreshToken},
        {QStringLiteral("expires_at"), session.expiresAt.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("user"), QJsonObject{{QStringLiteral("id"), session.user.id}, {QStringLiteral("email"), session.user.email}}},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

BackendSession sessionFromStoredBytes(const QByteArray& bytes)
{
    // Bytes that are not a JSON object give an empty object here, which sessionFrom then refuses.
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    QDateTime expiresAt = QDateTime::fromString(object.value(QStringLiteral("expires_at")).toString(), Qt::ISODateWithMs);
    return sessionFrom(object, expiresAt.toUTC());
}

}  // namespace kaliro::frame
