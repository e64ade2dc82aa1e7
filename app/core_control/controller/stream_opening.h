#pragma once

#include "app/core_control/api_client/grpc_call.h"
#include "app/core_control/controller/client_service_queue.h"

#include <memory>

namespace kaliro::core_control {

// Opens a server stream of the running core once the run's connection is there:
// `start(stub->async(), context, &request, reactor)` binds the reactor to the method.
// A failed connection fails the stream; a stream dropped meanwhile is not opened.
template <typename Message, typename Request, typename Start>
void openOverConnection(ClientConnection& connection, QObject* context, std::weak_ptr<ServerStream<Message>> stream,
                        Request request, Start start)
{
    whenFinished(connection.get(), context, [stream, request, start](Outcome<ClientConnection::Connection> connected) {
        auto open = stream.lock();
        if (!open)
            return;
        if (!connected.ok())
            return open->fail(connected.error);
        struct Held {
            Request request;
            ClientConnection::Connection connection;
        };
        auto held = std::make_shared<Held>(Held{request, *connected.value});
        open->open([held, start](grpc::ClientContext* call, grpc::ClientReadReactor<Message>* reactor) {
            start(held->connection->stub->async(), call, &held->request, reactor);
        }, held);
    });
}

}  // namespace kaliro::core_control
