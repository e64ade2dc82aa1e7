/*
 * Turns the build's back-end settings into a BackendConfig and checks the URL before a client can
 * be made from it.
 */
#include "app/frame/platform/backend_client.h"

#include "app/frame/platform/package_info.h"

#include <stdexcept>

namespace kaliro::frame {

BackendConfig buildBackendConfig()
{
    BackendConfig config;
    config.url = QUrl(QStringLiteral(KALIRO_BACKEND_URL));
    config.publicKey = QStringLiteral(KALIRO_BACKEND_PUBLIC_KEY);
    // "Windows" in the Windows build: the back-end tells the clients' platforms apart by it.
    config.headers = {{QByteArrayLiteral("X-Supabase-Client-Platform-Version"), deviceInfo().platform.toUtf8()}};
    return config;
}

BackendClient::BackendClient(BackendConfig config) : m_config(std::move(config))
{
    // Read from m_config, since the parameter has already been moved from.
    const QString scheme = m_config.url.scheme();
    if (!m_config.url.isValid() || m_config.url.isRelative() || m_config.url.host().isEmpty() ||
        (scheme != QStringLiteral("https") && scheme != QStringLiteral("http")))
        throw std::invalid_argument("the back-end URL is not an absolute http(s) URL: " + m_config.url.toString().toStdString());
}

}  // namespace kaliro::frame
