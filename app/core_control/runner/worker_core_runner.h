#pragma once

#include "app/core_control/runner/core_runner.h"
#include "app/core_control/runner/core_worker_client.h"

#include <memory>

namespace kaliro::core_control {

// Runs the core inside this process, driven from a core worker of its own. A worker
// lives from the runner's start to its stop; dropping the runner closes the worker
// and joins its thread.
class WorkerCoreRunner : public CoreRunner {
public:
    WorkerCoreRunner() = default;
    ~WorkerCoreRunner() override = default;

    // Needs `config`; the path is not used.
    QFuture<void> start(const std::optional<zuel::ElvoConfig>& config, const std::optional<QString>& configPath) override;
    QFuture<void> stop() override;

    bool hasWorker() const { return m_worker != nullptr; }

private:
    std::unique_ptr<CoreWorkerClient> m_worker;
    // Continuations check it: the runner may be gone when they run.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace kaliro::core_control
