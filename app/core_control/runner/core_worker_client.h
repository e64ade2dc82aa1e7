#pragma once

#include "app/core_control/runner/core_worker_messages.h"

#include <QByteArray>
#include <QFuture>
#include <QPromise>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace kaliro::core_control {

class CoreWorkerThread;

// The main side of the core worker. Requests carry ids; each waits in the pending
// table for the worker's answer of the same id. Lives on the main thread.
// Destroying the client closes the worker and joins its thread.
class CoreWorkerClient {
public:
    // Opens the response port and starts the worker. Commands sent before the
    // worker has told its address wait for it. Throws CoreRunnerError when the
    // worker thread cannot be started.
    static std::unique_ptr<CoreWorkerClient> spawn();
    ~CoreWorkerClient();
    CoreWorkerClient(const CoreWorkerClient&) = delete;
    CoreWorkerClient& operator=(const CoreWorkerClient&) = delete;

    // Starts the core with the serialized ElvoConfig; fails with "Closed" when the
    // client is closed, with the worker's remote error when the start failed, and
    // with "Isolate closed" when the client is closed before the answer came.
    QFuture<void> request(const QByteArray& serializedConfig);
    // Stops the core, with the same rules.
    QFuture<void> stop();
    // Only the first call counts: tells the worker to end, closes the response port
    // and fails every pending request.
    void close();

    bool closed() const { return m_closed; }
    std::size_t pendingCount() const { return m_pending.size(); }

private:
    CoreWorkerClient();
    QFuture<void> enqueue(std::function<WorkerCommand(int id)> command);
    void send(WorkerCommand command);
    void onResponse(WorkerResponse response);

    MessagePort<WorkerResponse> m_responses;
    std::unique_ptr<CoreWorkerThread> m_thread;
    std::optional<PortAddress<WorkerCommand>> m_commands;
    std::vector<WorkerCommand> m_outbox;  // sent once the worker's address is known
    std::map<int, std::shared_ptr<QPromise<void>>> m_pending;
    bool m_closed = false;
    int m_nextId = 0;
};

}  // namespace kaliro::core_control
