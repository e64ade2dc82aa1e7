/*
 * Creates the client service connection on demand, shares it among callers and starts calls on it.
 * The first request creates the channel and stub on a worker thread; requests made meanwhile share
 * its future, and later ones get the kept connection. A failure is logged, shown to the user and
 * not kept, so the next request tries again. Calls wait for the connection and turn the gRPC
 * status into the outcome of a future.
 */
#include "app/core_control/api_client/client_service_connector.h"

#include "app/core_control/api_client/core_channel.h"
#include "app/base/app_logger.h"
#include "app/base/error.h"
#include "app/base/futures.h"
#include "app/base/notifier.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <stdexcept>

namespace kaliro::core_control {

QFuture<void> startClientCall(QFuture<std::shared_ptr<ClientServiceConnection>> connection, ClientCallStart start)
{
    Completer<void> replied;
    auto issue = [start = std::move(start), replied](Outcome<std::shared_ptr<ClientServiceConnection>> held) {
        if (!held.ok())
            return replied.fail(held.error);
        auto context = std::make_shared<grpc::ClientContext>();
        // gRPC needs the context alive until the callback, and the stub must last as well, so the
        // callback holds both. A reset() during the call therefore does not destroy them.
        start((*held.value)->stub->async(), context.get(), [context, connection = *held.value, replied](grpc::Status status) {
            if (status.ok())
                replied.succeed();
            else
                replied.fail(std::make_exception_ptr(GrpcError(status)));
        });
    };
    // An open connection is used at once; a connection being made is waited for.
    if (connection.isFinished()) {
        if (std::optional<Outcome<std::shared_ptr<ClientServiceConnection>>> held = finishedOutcome(connection))
            issue(std::move(*held));
    } else
        whenFinished(connection, QCoreApplication::instance(), std::move(issue));
    return replied.future();
}

ClientServiceConnector::ClientServiceConnector(TargetProvider target, QObject* parent) : QObject(parent), m_target(std::move(target)) {}

QFuture<std::shared_ptr<ClientServiceConnection>> ClientServiceConnector::connection()
{
    using Connection = std::shared_ptr<ClientServiceConnection>;
    if (m_connection)
        return QtFuture::makeReadyFuture(m_connection);
    if (m_pending)
        return m_pending->future();

    const std::optional<ClientServiceTarget> target = m_target ? m_target() : std::nullopt;
    if (!target) {
        // Not kept as the pending creation: the next request really tries again.
        const auto error = std::make_exception_ptr(std::runtime_error("certificate not found"));
        reportFailure(error);
        return QtFuture::makeExceptionalFuture<Connection>(error);
    }

    auto pending = std::make_shared<SharedResult<Connection>>();
    // Stored before the work starts, so a second request finds it and does not create another
    // connection.
    m_pending = pending;
    QPointer<ClientServiceConnector> self(this);
    const quint64 run = m_run;
    // The application object outlives the connector's callers; `self` is checked.
    const auto made = QtConcurrent::run([target = *target] {
        auto connection = std::make_shared<ClientServiceConnection>();
        connection->channel = createCoreChannel(target.address, target.port, target.certificate);
        if (!connection->channel)
            throw std::runtime_error("cannot create the channel to the core");
        connection->stub = zuel::clientgrpc::ClientService::NewStub(connection->channel);
        return connection;
    });
    whenFinished(made, QCoreApplication::instance(), [self, run, pending](Outcome<Connection> outcome) {
        // False when the connector is gone or was reset since the start. If run 4 was started and
        // reset() raised the count to 5, the result is not kept, but its own waiters still get it.
        const bool current = self && self->m_run == run;
        if (!outcome.ok()) {
            // Cleared before the waiters are told, so one that asks again starts a new attempt.
            if (current)
                self->m_pending.reset();
            reportFailure(outcome.error);
            return pending->fail(outcome.error);
        }
        if (current) {
            self->m_connection = *outcome.value;
            self->m_pending.reset();
        }
        pending->succeed(*outcome.value);
    });
    return pending->future();
}

void ClientServiceConnector::reportFailure(const std::exception_ptr& error)
{
    const QString text = errorText(error);
    appLogger().error(QStringLiteral("get zuel client error"), text);
    showSnackbar(text);
}

void ClientServiceConnector::reset()
{
    // Disowns a creation still under way, which would otherwise store its connection after the
    // reset.
    ++m_run;
    m_connection.reset();
    m_pending.reset();
}

}  // namespace kaliro::core_control
