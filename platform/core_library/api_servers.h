#pragma once

#include "platform/core_library/api_service.h"

#include "zuel/api.pb.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kaliro::devcore {

// The API servers started in this process; each lives until the process ends.
class ApiServers {
public:
    static ApiServers& instance();
    // Returns an error text, empty on success.
    std::string start(const zuel::api::ApiServerConfig& config);

private:
    struct Server {
        std::unique_ptr<ApiService> service;
        std::unique_ptr<grpc::Server> server;
    };
    std::mutex m_mutex;
    std::vector<Server> m_servers;
};

}  // namespace kaliro::devcore
