#pragma once

#include "app/core_control/api_client/client_service_connector.h"
#include "app/base/futures.h"
#include "app/base/shared_result.h"

#include <QObject>

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

namespace kaliro::core_control {

// What a change queued for a run of the core fails with when that run ended before
// the change was sent: the next start builds its configuration from the store,
// which already holds the change.
class CoreRunEnded : public std::runtime_error {
public:
    CoreRunEnded() : std::runtime_error("the core stopped before the change was sent") {}
};

// The run's ClientService connection as the controller's calls see it: the
// connector's, except that callers still waiting when the run ends fail with
// CoreRunEnded rather than get a connection to a core that is gone.
class ClientConnection {
public:
    using Connection = std::shared_ptr<ClientServiceConnection>;

    explicit ClientConnection(ClientServiceConnector& connector) : m_connector(connector) {}

    QFuture<Connection> get()
    {
        std::shared_ptr<SharedResult<Connection>> current = m_current;
        if (!current) {
            current = std::make_shared<SharedResult<Connection>>();
            m_current = current;
            // A connection that failed already (a run without TLS material) settles
            // `current` and clears m_current before this returns.
            whenFinished(m_connector.connection(), &m_context, [this, current](Outcome<Connection> outcome) {
                if (outcome.ok())
                    return current->succeed(*outcome.value);
                // A failed creation is tried again by the next caller.
                if (m_current == current)
                    m_current.reset();
                current->fail(outcome.error);
            });
        }
        return current->future();
    }

    // `start(stub->async(), context, request, response, done)` issues the call.
    template <typename Response, typename Request, typename Start>
    QFuture<Response> call(const Request& request, Start start)
    {
        return callOver<Response>(get(), request, start);
    }
    QFuture<void> call(ClientCallStart start) { return startClientCall(get(), std::move(start)); }

    void reset()
    {
        m_connector.reset();
        if (auto current = std::exchange(m_current, nullptr))
            current->fail(std::make_exception_ptr(CoreRunEnded()));  // no effect once settled
    }

private:
    ClientServiceConnector& m_connector;
    QObject m_context;
    std::shared_ptr<SharedResult<Connection>> m_current;
};

// The state-changing ClientService calls of one run, one at a time: each call starts
// only after the reply to the one before it, so that the core sees the changes in
// the order they were made. reset() begins a new run: the connection is dropped and
// calls still waiting fail with CoreRunEnded. UI thread.
class ClientServiceQueue : public QObject {
public:
    explicit ClientServiceQueue(ClientConnection& connection, QObject* parent = nullptr) : QObject(parent), m_connection(connection) {}

    // `start(stub->async(), context, request, response, done)` issues the call.
    template <typename Response, typename Request, typename Start>
    QFuture<Response> enqueue(const Request& request, Start start)
    {
        return typedClientCall<Response>(request, start, [this](ClientCallStart erased) { return enqueue(std::move(erased)); });
    }
    QFuture<void> enqueue(ClientCallStart start);

    void reset();

    std::size_t waiting() const { return m_waiting.size(); }

private:
    struct Job {
        std::function<QFuture<void>()> run;
        std::function<void(std::exception_ptr)> abandon;
    };

    void pump();

    ClientConnection& m_connection;
    std::deque<Job> m_waiting;
    bool m_busy = false;
    quint64 m_run = 0;
};

}  // namespace kaliro::core_control
