#pragma once

#include "zuel/api.pb.h"

#include <cstdint>
#include <string>
#include <string_view>

// Requests to the core's API server that are always built with the same fixed
// values. A number outside its field's range throws std::out_of_range.
namespace kaliro::core_messages {

inline constexpr std::uint32_t kMonitorInterval = 5;

struct ApiServerOptions {
    std::string listenAddr{}; // "127.0.0.1:" and the port
    std::string geoipPath{};
    std::int64_t logLevel = 0;
    std::string dbPath{};
};
// TUN adapter "zueltun"; clientCert is for the caller to set, the rest stays unset.
zuel::api::ApiServerConfig makeApiServerConfig(const ApiServerOptions& options);

// https://<host>/api/upload-logs (port 443). The host is the caller's setting.
std::string logUploadUrl(std::string_view backendHost);

struct UploadLogOptions {
    std::string body{};
    std::string version{};
    std::string secret{};
    std::string ca{}; // PEM text as UTF-8 bytes
    std::string backendHost{};
};
// sni stays unset.
zuel::api::UploadLogRequest makeUploadLogRequest(const UploadLogOptions& options);

zuel::api::MonitorServerRequest makeMonitorServerRequest(zuel::api::ServerSshConfig sshConfig);

} // namespace kaliro::core_messages
