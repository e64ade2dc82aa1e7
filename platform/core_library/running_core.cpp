#include "platform/core_library/running_core.h"

#include "platform/core_library/run_logs.h"

#include "platform/core_library/allocations.h"
#include "platform/core_library/mutual_tls_server.h"
#include "platform/core_library/user_log_feed.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace kaliro::devcore {

RunningCore& RunningCore::instance()
{
    static RunningCore* core = new RunningCore;  // its server threads may outlive static destruction
    return *core;
}

std::string RunningCore::start(const zuel::ElvoConfig& config, CoreExitCallback onExit)
{
    std::lock_guard lock(m_mutex);
    if (m_server)
        return "the core is already running";
    const auto& grpcConfig = config.grpc();
    if (grpcConfig.port() == 0 || grpcConfig.port() > 65535)
        return "the configuration has no grpc port";
    if (grpcConfig.clientcert().empty())
        return "the configuration has no client certificate";
    const std::string address = (grpcConfig.address().empty() ? std::string("127.0.0.1") : grpcConfig.address()) + ":"
        + std::to_string(grpcConfig.port());
    auto service = std::make_unique<ClientService>(grpcConfig.clientcert());
    try {
        m_server = startMutualTlsServer(address, grpcConfig.clientcert(), service.get());
    } catch (const std::exception& e) {
        return e.what();
    }
    m_service = std::move(service);
    m_onExit = onExit;
    RunLogs::instance().begin(config);
    UserLogFeed::instance().startRun(&m_service->userLogHub(), config.log().userlog(), config.log().logappid());
    if (config.has_tun()) {
        m_tun.emplace(config.tun().device().name());
        // The run goes on without it: the interface carries nothing, and a name held by
        // another process (parallel test runs) must not fail an unrelated start.
        if (!m_tun->failureReason().empty())
            std::fprintf(stderr, "development core: cannot create the TUN device \"%s\": %s\n", m_tun->name().c_str(),
                         m_tun->failureReason().c_str());
    }
    return {};
}

std::string RunningCore::stop()
{
    std::unique_lock lock(m_mutex);
    // After Stop has returned the exit callback is invalid; it is never called again,
    // and one already on its way has returned.
    m_delivered.wait(lock, [this] { return m_delivering == 0; });
    m_onExit = nullptr;
    shutDownLocked();
    RunLogs::instance().end();
    return {};
}

bool RunningCore::running() const
{
    std::lock_guard lock(m_mutex);
    return m_server != nullptr;
}

void RunningCore::shutDownLocked()
{
    if (!m_server)
        return;
    UserLogFeed::instance().endRun();
    m_service->closeStreams();
    m_server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(2));
    m_server->Wait();
    m_server.reset();
    m_service.reset();
    m_tun.reset();  // closing the descriptor removes the interface
}

int RunningCore::emitCommunicate(const zuel::clientgrpc::CommunicateMessage& message)
{
    std::lock_guard lock(m_mutex);
    return m_service ? m_service->communicateHub().publish(message) : 0;
}

int RunningCore::emitUserLog(const zuel::userlogger::UserLogMessage& message)
{
    std::lock_guard lock(m_mutex);
    return m_service ? m_service->userLogHub().publish(message) : 0;
}

void RunningCore::exitOnItsOwn(const std::string& message)
{
    // The run ends and its callback is taken and counted before this returns, so a
    // test reads settled facts; the callback itself runs on a library thread.
    CoreExitCallback onExit = nullptr;
    {
        std::lock_guard lock(m_mutex);
        onExit = std::exchange(m_onExit, nullptr);
        shutDownLocked();
        if (!onExit)
            return;
        ++m_delivering;
        ++m_exitCallbacks;
    }
    std::thread([this, onExit, message] {
        onExit(allocateText(message));
        {
            std::lock_guard lock(m_mutex);
            --m_delivering;
        }
        m_delivered.notify_all();
    }).detach();
}

int32_t RunningCore::exitCallbacks() const
{
    std::lock_guard lock(m_mutex);
    return m_exitCallbacks;
}

void RunningCore::resetExitCallbacks()
{
    std::lock_guard lock(m_mutex);
    m_exitCallbacks = 0;
}

}  // namespace kaliro::devcore
