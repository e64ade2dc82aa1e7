#pragma once

#include "app/core_control/client_service_connector.h"
#include "app/core_control/controller/future_outcome.h"

#include <QObject>

#include <deque>
#include <functional>
#include <stdexcept>

namespace kaliro::core_control {

// What a change queued for a run of the core fails with when that run ended before
// the change was sent: the next start builds its configuration from the store,
// which already holds the change.
class CoreRunEnded : public std::runtime_error {
public:
    CoreRunEnded() : std::runtime_error("the core stopped before the change was sent") {}
};

// The run's ClientService connection for any number of callers at once: a QFuture
// runs only the last continuation attached to it, so every caller gets a future of
// its own, all settled by the one creation the connector makes. reset() drops the
// connection; callers still waiting then fail with CoreRunEnded.
class ClientConnection {
public:
    explicit ClientConnection(ClientServiceConnector& connector) : m_connector(connector) {}

    QFuture<std::shared_ptr<ClientServiceConnection>> get()
    {
        Completer<std::shared_ptr<ClientServiceConnection>> mine;
        m_waiting.push_back(mine);
        if (m_waiting.size() == 1) {
            const quint64 run = m_run;
            whenFinished(m_connector.connection(), &m_context,
                         [this, run](Outcome<std::shared_ptr<ClientServiceConnection>> outcome) {
                             if (run != m_run)
                                 return;
                             std::vector<Completer<std::shared_ptr<ClientServiceConnection>>> waiting;
                             waiting.swap(m_waiting);
                             for (const auto& waiter : waiting) {
                                 if (outcome.ok())
                                     waiter.succeed(*outcome.value);
                                 else
                                     waiter.fail(outcome.error);
                             }
                         });
        }
        return mine.future();
    }

    // A unary call over the connection: `start(stub->async(), context, request, response, done)`.
    template <typename Response, typename Request, typename Start>
    QFuture<Response> call(const Request& request, Start start)
    {
        Completer<Response> done;
        whenFinished(get(), &m_context, [done, request, start](Outcome<std::shared_ptr<ClientServiceConnection>> connection) {
            if (!connection.ok())
                return done.fail(connection.error);
            auto held = *connection.value;
            whenFinished(unaryCall<Response>(request,
                                             [&](auto* context, auto* req, auto* resp, auto finished) {
                                                 start(held->stub->async(), context, req, resp, std::move(finished));
                                             }),
                         QCoreApplication::instance(), [done, held](Outcome<Response> reply) {
                             if (reply.ok())
                                 done.succeed(std::move(*reply.value));
                             else
                                 done.fail(reply.error);
                         });
        });
        return done.future();
    }

    void reset();

private:
    ClientServiceConnector& m_connector;
    QObject m_context;
    std::vector<Completer<std::shared_ptr<ClientServiceConnection>>> m_waiting;
    quint64 m_run = 0;
};

// The state-changing ClientService calls of one run, one at a time: each call starts
// only after the reply to the one before it, so that the core sees the changes in
// the order they were made. reset() begins a new run: the connection is dropped and
// calls still waiting fail with CoreRunEnded. UI thread.
class ClientServiceQueue : public QObject {
public:
    explicit ClientServiceQueue(ClientConnection& connection, QObject* parent = nullptr)
        : QObject(parent), m_connection(connection)
    {
    }

    // `start(stub->async(), context, request, response, done)` issues the call.
    template <typename Response, typename Request, typename Start>
    QFuture<Response> enqueue(const Request& request, Start start)
    {
        Completer<Response> done;
        m_waiting.push_back(Job{
            [this, done, request, start] {
                Completer<void> replied;
                whenFinished(m_connection.call<Response>(request, start), this, [done, replied](Outcome<Response> outcome) {
                    if (outcome.ok())
                        done.succeed(std::move(*outcome.value));
                    else
                        done.fail(outcome.error);
                    replied.succeed();
                });
                return replied.future();
            },
            [done](std::exception_ptr error) { done.fail(error); }});
        pump();
        return done.future();
    }

    void reset()
    {
        ++m_run;
        m_busy = false;
        m_connection.reset();
        std::deque<Job> abandoned;
        abandoned.swap(m_waiting);
        for (Job& job : abandoned)
            job.abandon(std::make_exception_ptr(CoreRunEnded()));
    }

    std::size_t waiting() const { return m_waiting.size(); }

private:
    struct Job {
        std::function<QFuture<void>()> run;
        std::function<void(std::exception_ptr)> abandon;
    };

    void pump()
    {
        if (m_busy || m_waiting.empty())
            return;
        m_busy = true;
        Job job = std::move(m_waiting.front());
        m_waiting.pop_front();
        const quint64 run = m_run;
        whenFinished(job.run(), this, [this, run](Outcome<void>) {
            if (run != m_run)
                return;
            m_busy = false;
            pump();
        });
    }

    ClientConnection& m_connection;
    std::deque<Job> m_waiting;
    bool m_busy = false;
    quint64 m_run = 0;
};

inline void ClientConnection::reset()
{
    ++m_run;
    m_connector.reset();
    std::vector<Completer<std::shared_ptr<ClientServiceConnection>>> waiting;
    waiting.swap(m_waiting);
    for (const auto& waiter : waiting)
        waiter.fail(std::make_exception_ptr(CoreRunEnded()));
}

}  // namespace kaliro::core_control
