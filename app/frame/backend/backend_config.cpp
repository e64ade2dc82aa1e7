/*
 * Builds the back-end's configuration from the build's macros and checks that its URL may be used;
 * building does not check, the transport does so when it is constructed.
 */
#include "app/frame/backend/backend_config.h"

#include <stdexcept>

namespace kaliro::frame {

BackendConfig buildBackendConfig(const QString& platform)
{
    BackendConfig config;
    // QStringLiteral needs a string literal, so the macro has to expand to a quoted one.
    config.url = QUrl(QStringLiteral(KALIRO_BACKEND_URL));
    config.publicKey = QStringLiteral(KALIRO_BACKEND_PUBLIC_KEY);
    config.headers = {{QByteArrayLiteral("X-Supabase-Client-Platform-Version"), platform.toUtf8()}};
    config.allowPlainHttp = KALIRO_BACKEND_ALLOW_PLAIN_HTTP;
    return config;
}

void checkBackendConfig(const BackendConfig& config)
{
    // QUrl keeps the scheme in lower case, so "HTTPS" passes as well. The host is tested apart
    // from the scheme, as a URL can have a scheme and a path but no host.
    const QString scheme = config.url.scheme();
    const bool schemeAllowed = scheme == QStringLiteral("https") || (config.allowPlainHttp && scheme == QStringLiteral("http"));
    if (!config.url.isValid() || config.url.isRelative() || config.url.host().isEmpty() || !schemeAllowed)
        throw std::invalid_argument((config.allowPlainHttp ? "the back-end URL is not an absolute http(s) URL: "
                                                           : "the back-end URL is not an absolute https URL: ") +
                                    config.url.toString().toStdString());
}

}  // namespace kaliro::frame
