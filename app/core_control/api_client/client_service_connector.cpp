#include "app/core_control/api_client/client_service_connector.h"

#include "app/core_control/api_client/core_channel.h"
#include "app/base/app_logger.h"
#include "app/base/error.h"
#include "app/base/notifier.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <stdexcept>

namespace kaliro::core_control {

QFuture<void> startClientCall(QFuture<std::shared_ptr<ClientServiceConnection>> connection, ClientCallStart start)
{
    return connection
        .then([start = std::move(start)](const std::shared_ptr<ClientServiceConnection>& held) {
            struct Call {
                grpc::ClientContext context;
                QPromise<void> promise;
            };
            auto call = std::make_shared<Call>();
            QFuture<void> replied = call->promise.future();
            call->promise.start();
            start(held->stub->async(), &call->context, [call, held](grpc::Status status) {
                if (!status.ok())
                    call->promise.setException(std::make_exception_ptr(GrpcError(status)));
                call->promise.finish();
            });
            return replied;
        })
        .unwrap();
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
    m_pending = pending;
    QPointer<ClientServiceConnector> self(this);
    const quint64 run = m_run;
    // The application object outlives the connector's callers; `self` is checked.
    QtConcurrent::run([target = *target] {
        auto connection = std::make_shared<ClientServiceConnection>();
        connection->channel = createCoreChannel(target.address, target.port, target.certificate);
        if (!connection->channel)
            throw std::runtime_error("cannot create the channel to the core");
        connection->stub = zuel::clientgrpc::ClientService::NewStub(connection->channel);
        return connection;
    })
        .then(QCoreApplication::instance(),
              [self, run, pending](Connection connection) {
                  if (self && self->m_run == run) {
                      self->m_connection = connection;
                      self->m_pending.reset();
                  }
                  pending->succeed(connection);
              })
        .onFailed(QCoreApplication::instance(), [self, run, pending] {
            const std::exception_ptr error = std::current_exception();
            if (self && self->m_run == run)
                self->m_pending.reset();
            reportFailure(error);
            pending->fail(error);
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
    ++m_run;
    m_connection.reset();
    m_pending.reset();
}

}  // namespace kaliro::core_control
