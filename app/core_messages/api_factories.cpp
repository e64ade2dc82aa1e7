/*
 * Turns plain option structs into protobuf requests for the core's API, adding the fixed values so
 * that callers can't vary them. The functions keep no state and send nothing; each returns a new
 * message by value.
 */
#include "app/core_messages/api_factories.h"

#include "app/core_messages/field_range.h"

#include <utility>

namespace kaliro::core_messages {

zuel::api::ApiServerConfig makeApiServerConfig(const ApiServerOptions& options)
{
    zuel::api::ApiServerConfig config;
    config.set_listenaddr(options.listenAddr);
    config.set_geoippath(options.geoipPath);
    config.set_tunname("zueltun");
    // The signed 64-bit level is checked before it is narrowed: -1 or 4294967296 would otherwise
    // wrap silently to another level.
    config.set_loglevel(checkedUint32(options.logLevel, "ApiServerConfig.logLevel"));
    config.set_dbpath(options.dbPath);
    return config;
}

std::string logUploadUrl(std::string_view backendHost)
{
    // The host is inserted as it is, so "example.com:8443" keeps its port, and a trailing slash
    // would be doubled.
    std::string url = "https://";
    url += backendHost;
    url += "/api/upload-logs";
    return url;
}

zuel::api::UploadLogRequest makeUploadLogRequest(const UploadLogOptions& options)
{
    zuel::api::UploadLogRequest request;
    request.set_body(options.body);
    request.set_version(options.version);
    request.set_secret(options.secret);
    request.set_ca(options.ca);
    request.set_url(logUploadUrl(options.backendHost));
    return request;
}

// Taken by value so that a caller can move its config in and avoid a copy.
zuel::api::MonitorServerRequest makeMonitorServerRequest(zuel::api::ServerSshConfig sshConfig)
{
    zuel::api::MonitorServerRequest request;
    *request.mutable_sshconfig() = std::move(sshConfig);
    request.set_interval(kMonitorInterval);
    return request;
}

} // namespace kaliro::core_messages
