#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

namespace kaliro::frame {

// Where the hosted back-end is and how the program presents itself to it. The URL and
// the public key come from the build configuration (KALIRO_BACKEND_URL,
// KALIRO_BACKEND_PUBLIC_KEY); the repository holds no real key.
struct BackendConfig {
    QUrl url;
    QString publicKey;
    QList<QPair<QByteArray, QByteArray>> headers;  // sent with every request
};

// The build's configuration, with the platform header of every request.
BackendConfig buildBackendConfig();

// The client of the hosted back-end (sign-in, functions). Least form: it keeps what a
// request needs and whether the session is kept between runs; it makes no request.
//
// Not built yet: the PKCE sign-in, token refresh, the stored session, the
// authentication events, the e-mail one-time code, the browser sign-in's redirect
// link and the "delete-account" function.
class BackendClient {
public:
    // Fails with std::invalid_argument unless the URL is an absolute http(s) URL.
    explicit BackendClient(BackendConfig config);

    const QUrl& url() const { return m_config.url; }
    const QString& publicKey() const { return m_config.publicKey; }
    const QList<QPair<QByteArray, QByteArray>>& headers() const { return m_config.headers; }
    bool persistsSession() const { return true; }

private:
    BackendConfig m_config;
};

}  // namespace kaliro::frame
