/*
 * Starts API servers and keeps each one with its service for the life of the process; failures
 * come back as text, an empty text is success.
 */
#include "platform/core_library/api_servers.h"

#include "platform/core_library/mutual_tls_server.h"

namespace kaliro::devcore {

ApiServers& ApiServers::instance()
{
    static ApiServers* servers = new ApiServers;  // serving until the process ends
    return *servers;
}

std::string ApiServers::start(const zuel::api::ApiServerConfig& config)
{
    if (config.listenaddr().empty())
        return "listenAddr is empty";
    if (config.clientcert().empty())
        return "clientCert is empty";
    // The entry owns the service the server points to; moving the entry leaves the service's
    // address unchanged.
    Server entry{std::make_unique<ApiService>(config.clientcert(), config.geoippath(), config.dbpath()), nullptr};
    try {
        entry.server = startMutualTlsServer(config.listenaddr(), config.clientcert(), entry.service.get());
    } catch (const std::exception& e) {
        return e.what();
    }
    // Only the list needs the lock.
    std::lock_guard lock(m_mutex);
    m_servers.push_back(std::move(entry));
    return {};
}

}  // namespace kaliro::devcore
