#pragma once

#include "app/core_control/api_client/grpc_call.h"
#include "app/base/futures.h"
#include "app/base/shared_result.h"

#include "zuel/clientgrpc.grpc.pb.h"
#include "zuel/tls.pb.h"

#include <QCoreApplication>
#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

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

// The stub's callback interface, and a ClientService call issued over it whose request
// and response live in the function's captures: `start(async, context, done)`.
using ClientServiceAsync = std::remove_pointer_t<decltype(std::declval<zuel::clientgrpc::ClientService::Stub&>().async())>;
using ClientCallStart = std::function<void(ClientServiceAsync*, grpc::ClientContext*, std::function<void(grpc::Status)>)>;

// A ClientService call once `connection` is there; the connection is held until the
// reply has come. Finishes on a gRPC thread; fails with GrpcError.
QFuture<void> startClientCall(QFuture<std::shared_ptr<ClientServiceConnection>> connection, ClientCallStart start);

// `start(async, context, request, response, done)` over `messages`, untyped; the
// messages stay until gRPC is done writing the reply into them.
template <typename Request, typename Response, typename Start>
ClientCallStart boundClientCall(std::shared_ptr<std::pair<Request, Response>> messages, Start start)
{
    return [messages, start](ClientServiceAsync* async, grpc::ClientContext* context, std::function<void(grpc::Status)> done) {
        start(async, context, &messages->first, &messages->second,
              [messages, done = std::move(done)](grpc::Status status) { done(std::move(status)); });
    };
}

// A call whose reply is not read.
template <typename Response, typename Request, typename Start>
ClientCallStart replyIgnored(const Request& request, Start start)
{
    return boundClientCall(std::make_shared<std::pair<Request, Response>>(request, Response()), start);
}

// The typed face of a call: `issue` sends the untyped call (over a connection, through
// a queue) and the reply is taken from the shared messages once it has come. Only
// this thin part is made per message type: a future chain per type cost the
// controller's sources a minute of compile time in the sanitized build.
template <typename Response, typename Request, typename Start, typename Issue>
QFuture<Response> typedClientCall(const Request& request, Start start, Issue issue)
{
    auto messages = std::make_shared<std::pair<Request, Response>>(request, Response());
    Completer<Response> typed;
    whenFinished(issue(boundClientCall(messages, start)), QCoreApplication::instance(), [messages, typed](Outcome<void> replied) {
        if (replied.ok())
            typed.succeed(std::move(messages->second));
        else
            typed.fail(replied.error);
    });
    return typed.future();
}

// A unary ClientService call once `connection` is there:
// `start(stub->async(), context, request, response, done)`.
template <typename Response, typename Request, typename Start>
QFuture<Response> callOver(QFuture<std::shared_ptr<ClientServiceConnection>> connection, const Request& request, Start start)
{
    return typedClientCall<Response>(
        request, start, [&connection](ClientCallStart erased) { return startClientCall(std::move(connection), std::move(erased)); });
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
