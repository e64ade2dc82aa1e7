#pragma once

#include "app/core_control/api_client/grpc_call.h"
#include "app/base/shared_result.h"

#include "zuel/clientgrpc.grpc.pb.h"
#include "zuel/tls.pb.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kaliro::core_control {

// Where the running core serves ClientService and the TLS material of this run.
struct ClientServiceTarget {
    zuel::tls::Certificate certificate;  // certificate and key presented to the core
    QString address = QStringLiteral("127.0.0.1");
    int port = 0;
};

struct ClientServiceConnection {
    std::shared_ptr<grpc::Channel> channel;
    std::unique_ptr<zuel::clientgrpc::ClientService::Stub> stub;
};

// A unary ClientService call once `connection` is there; the connection is held
// until the reply has come. `start(stub->async(), context, request, response, done)`.
template <typename Response, typename Request, typename Start>
QFuture<Response> callOver(QFuture<std::shared_ptr<ClientServiceConnection>> connection, const Request& request, Start start)
{
    return connection
        .then([request, start](const std::shared_ptr<ClientServiceConnection>& held) {
            return unaryCall<Response>(request,
                                       [&](auto* context, auto* req, auto* resp, auto done) {
                                           start(held->stub->async(), context, req, resp, std::move(done));
                                       })
                .then([held](Response response) { return response; });
        })
        .unwrap();
}

// The channel to the running core's ClientService, one per run of the core: made at
// the first request of a run, shared by the requests that come while it is being
// made, and dropped by reset() when the core stops. A failed creation ("certificate
// not found" when the run has no TLS material) is shown, logged as "get zuel client
// error", given to every waiting caller, and tried again at the next request.
// Lives on the UI thread.
class ClientServiceConnector : public QObject {
    Q_OBJECT
public:
    // Gives the current run's target, or none while the run has no TLS material.
    using TargetProvider = std::function<std::optional<ClientServiceTarget>()>;

    explicit ClientServiceConnector(TargetProvider target, QObject* parent = nullptr);

    QFuture<std::shared_ptr<ClientServiceConnection>> connection();
    void reset();

    // A unary ClientService call over this run's connection:
    // `start(stub->async(), context, request, response, done)`.
    template <typename Response, typename Request, typename Start>
    QFuture<Response> call(const Request& request, Start start)
    {
        return callOver<Response>(connection(), request, start);
    }

private:
    static void reportFailure(const std::exception_ptr& error);

    TargetProvider m_target;
    std::shared_ptr<ClientServiceConnection> m_connection;
    // Shared by the requests that come while the channel is being made.
    std::shared_ptr<SharedResult<std::shared_ptr<ClientServiceConnection>>> m_pending;
    quint64 m_run = 0;  // a creation finished after reset() belongs to an old run
};

}  // namespace kaliro::core_control
