#pragma once

#include "app/core_control/library/core_library_bindings.h"
#include "app/core_control/runner/core_worker_messages.h"

#include <QThread>

#include <memory>
#include <optional>

namespace kaliro::core_control {

// The core worker: a thread with its own event loop and its own memory that starts
// and stops the in-process core. It shares nothing with the main side; it receives
// commands on its own port and answers on the main side's port. Start and Stop
// block this thread, never the main thread.
class CoreWorkerThread : public QThread {
public:
    explicit CoreWorkerThread(PortAddress<WorkerResponse> responses) : m_responses(std::move(responses)) {}

protected:
    void run() override;  // coreWorkerMain

private:
    PortAddress<WorkerResponse> m_responses;
};

// The worker's state; lives on the worker thread only.
class CoreWorker {
public:
    explicit CoreWorker(PortAddress<WorkerResponse> responses);
    ~CoreWorker();

    // Opens the command port, tells the main side its address, prints the working
    // directory and opens the library.
    void setUp();

private:
    void onCommand(WorkerCommand command);  // coreWorkerCommand
    void startCoreInWorker(const QByteArray& config);
    void stopCoreInWorker();
    void onCoreExit(const CoreExitedCommand& exited);
    template <typename Operation>
    void reply(int id, Operation operation);

    PortAddress<WorkerResponse> m_responses;
    MessagePort<WorkerCommand> m_commands;
    std::shared_ptr<CoreLibraryBindings> m_bindings;
    QString m_loadError;
};

}  // namespace kaliro::core_control
