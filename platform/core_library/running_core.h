#pragma once

#include "platform/core_library/client_service.h"
#include "platform/core_library/tun_device.h"

#include "platform/core_abi/core_library_abi.h"
#include "zuel/config.pb.h"

#include <grpcpp/grpcpp.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace kaliro::devcore {

// The one proxy core of the process: the ClientService server on the configuration's
// grpc endpoint, the TUN interface a configuration with a TUN section names, the exit
// callback of an in-process run, and its scripted end.
class RunningCore {
public:
    static RunningCore& instance();

    // Returns an error text, empty on success.
    std::string start(const zuel::ElvoConfig& config, CoreExitCallback onExit);
    std::string stop();
    bool running() const;

    // Test hooks: deliver a record to the open streams (returns how many got it),
    // and end the run on its own with `message` passed to the exit callback from a
    // library thread; how many exit callbacks those ends made since the last reset.
    int emitCommunicate(const zuel::clientgrpc::CommunicateMessage& message);
    int emitUserLog(const zuel::userlogger::UserLogMessage& message);
    void exitOnItsOwn(const std::string& message);
    int32_t exitCallbacks() const;
    void resetExitCallbacks();

private:
    void shutDownLocked();

    mutable std::mutex m_mutex;
    std::unique_ptr<ClientService> m_service;
    std::unique_ptr<grpc::Server> m_server;
    std::optional<TunDevice> m_tun;
    CoreExitCallback m_onExit = nullptr;
    std::condition_variable m_delivered;
    int m_delivering = 0;  // exit callbacks running on their library threads
    int32_t m_exitCallbacks = 0;
};

}  // namespace kaliro::devcore
