#include "app/core_control/runner/core_worker_client.h"

#include "app/core_control/runner/core_runner_error.h"
#include "app/core_control/runner/core_worker.h"
#include "app/base/futures.h"

#include <QCoreApplication>

namespace kaliro::core_control {
namespace {
// Completions are settled from a fresh event of the main loop: a continuation may
// drop the runner that owns this client, which must not happen inside its methods.
void settleLater(std::shared_ptr<QPromise<void>> promise, std::exception_ptr error)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [promise = std::move(promise), error] {
            if (error)
                promise->setException(error);
            promise->finish();
        },
        Qt::QueuedConnection);
}
}  // namespace

CoreWorkerClient::CoreWorkerClient() : m_responses([this](WorkerResponse response) { onResponse(std::move(response)); })
{
}

std::unique_ptr<CoreWorkerClient> CoreWorkerClient::spawn()
{
    std::unique_ptr<CoreWorkerClient> client(new CoreWorkerClient);
    client->m_thread = std::make_unique<CoreWorkerThread>(client->m_responses.address());
    client->m_thread->setObjectName(QStringLiteral("core worker"));
    client->m_thread->start();
    if (!client->m_thread->isRunning() && !client->m_thread->isFinished()) {
        client->m_closed = true;
        client->m_responses.close();
        client->m_thread.reset();
        throw CoreRunnerError(QStringLiteral("the core worker could not be started"));
    }
    return client;
}

CoreWorkerClient::~CoreWorkerClient()
{
    close();
    if (!m_thread)
        return;
    // A worker whose address never arrived cannot be sent "shutdown"; its event loop
    // is ended directly (also when it has not entered it yet).
    if (!m_commands)
        m_thread->quit();
    m_thread->wait();
}

QFuture<void> CoreWorkerClient::request(const QByteArray& serializedConfig)
{
    // A copy of its own for the worker, not a shared buffer.
    QByteArray copy(serializedConfig.constData(), serializedConfig.size());
    return enqueue([copy](int id) -> WorkerCommand { return StartCommand{id, copy}; });
}

QFuture<void> CoreWorkerClient::stop()
{
    return enqueue([](int id) -> WorkerCommand { return StopCommand{id}; });
}

QFuture<void> CoreWorkerClient::enqueue(std::function<WorkerCommand(int id)> command)
{
    if (m_closed)
        return failedFuture(CoreRunnerError(QStringLiteral("Closed")));
    const int id = m_nextId++;
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    m_pending.emplace(id, promise);
    send(command(id));
    return promise->future();
}

void CoreWorkerClient::send(WorkerCommand command)
{
    if (m_commands)
        m_commands->send(std::move(command));
    else
        m_outbox.push_back(std::move(command));
}

void CoreWorkerClient::close()
{
    if (m_closed)
        return;
    m_closed = true;
    send(ShutdownCommand{});
    m_responses.close();
    auto pending = std::exchange(m_pending, {});
    for (auto& [id, promise] : pending)
        settleLater(promise, std::make_exception_ptr(CoreRunnerError(QStringLiteral("Isolate closed"))));
}

void CoreWorkerClient::onResponse(WorkerResponse response)
{
    if (auto* ready = std::get_if<WorkerReady>(&response)) {
        m_commands = ready->commands;
        for (auto& command : std::exchange(m_outbox, {}))
            m_commands->send(std::move(command));
        return;
    }
    // The end of the core is noticed by status polls and by the end of its event
    // stream; the exit message needs nothing here.
    if (std::holds_alternative<CoreExitMessage>(response))
        return;
    const auto& result = std::get<RequestResult>(response);
    auto found = m_pending.find(result.id);
    if (found == m_pending.end())
        return;
    auto promise = found->second;
    m_pending.erase(found);
    if (m_closed && m_pending.empty())
        m_responses.close();
    std::exception_ptr error;
    if (result.failure)
        error = std::make_exception_ptr(RemoteError(result.failure->text, result.failure->stackText));
    settleLater(promise, error);
}

}  // namespace kaliro::core_control
