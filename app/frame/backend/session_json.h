#pragma once

#include "app/frame/account/auth_backend.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>

namespace kaliro::frame {

// A session as the back-end hands it out: {"access_token", "refresh_token",
// "expires_in" (seconds), "user": {"id", "email"}}; the expiry is counted from `now`.
// Throws Error when a part is missing.
BackendSession sessionFromAnswer(const QJsonObject& answer, const QDateTime& now);

// A session as the secure storage keeps it (the expiry as an ISO date in UTC).
QByteArray storedSessionBytes(const BackendSession& session);
// Throws Error when the bytes are not a stored session.
BackendSession sessionFromStoredBytes(const QByteArray& bytes);

}  // namespace kaliro::frame
