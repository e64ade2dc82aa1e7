#pragma once

#include <QByteArray>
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
    // Plain http is refused unless this is set: only the tests and a build pointed at
    // the hand-started fake back-end (KALIRO_BACKEND_ALLOW_PLAIN_HTTP) set it.
    bool allowPlainHttp = false;
};

// The build's configuration, with the platform header of every request ("Windows" in
// the Windows build: the back-end tells the clients' platforms apart by it).
BackendConfig buildBackendConfig(const QString& platform);

// Throws std::invalid_argument unless the URL is an absolute https URL (or http, when
// the configuration allows plain http).
void checkBackendConfig(const BackendConfig& config);

}  // namespace kaliro::frame
