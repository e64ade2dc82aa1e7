#pragma once

#include "app/base/error.h"
#include "app/frame/backend/backend_config.h"

#include <QByteArray>
#include <QFuture>
#include <QJsonObject>
#include <QObject>
#include <QUrlQuery>

#include <chrono>
#include <optional>

class QNetworkAccessManager;

namespace kaliro::frame {

using BackendHeaders = QList<QPair<QByteArray, QByteArray>>;

// An HTTP answer of the back-end, whatever its status.
struct BackendReply {
    int status = 0;
    QString reason;  // the status line's reason phrase
    QByteArray body;
};

// The back-end answered a request with a failure. The text is the back-end's message
// when it gives one; `code` is its machine-readable code ("invalid_grant"), or empty.
class BackendError : public Error {
public:
    BackendError(const QString& text, int status, QString code) : Error(text), m_status(status), m_code(std::move(code)) {}
    int status() const { return m_status; }
    const QString& code() const { return m_code; }

private:
    int m_status;
    QString m_code;
};

// Requests to the back-end over HTTPS. Every request carries the public key and the
// configuration's headers, has a time-out and a bound on the answer's size, and
// follows no redirect; TLS errors are never ignored. UI thread.
class BackendTransport : public QObject {
public:
    static constexpr qint64 kMaxReplyBytes = 1024 * 1024;
    static constexpr std::chrono::milliseconds kTimeout{20000};

    // Throws std::invalid_argument for a configuration checkBackendConfig refuses.
    explicit BackendTransport(BackendConfig config, QObject* parent = nullptr);

    const BackendConfig& config() const { return m_config; }
    QUrl endpoint(const QString& path, const QUrlQuery& query = {}) const;

    // The answer, whatever its status; fails only when none came (unreachable, time-out,
    // TLS failure, too large). Destroying the transport drops the requests under way:
    // their futures are cancelled.
    QFuture<BackendReply> send(const QByteArray& method, const QUrl& url, const BackendHeaders& headers,
                               const std::optional<QByteArray>& body);
    // POSTs a JSON object and gives the answer's object; a status outside 200 to 299
    // fails with BackendError.
    QFuture<QJsonObject> postJson(const QString& path, const QUrlQuery& query, const QJsonObject& body,
                                  const BackendHeaders& headers = {});

private:
    BackendConfig m_config;
    QNetworkAccessManager* m_network;
};

// The back-end's message in an answer's body ({"code": ..., "message": ...}), or empty.
QString backendMessage(const QByteArray& body);

}  // namespace kaliro::frame
