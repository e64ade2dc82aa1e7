/*
 * Opens the server monitor stream only when the client is already usable, and otherwise returns a
 * stream that has failed, so the caller gets an object in each case.
 */
#include "app/core_control/api_client/core_client.h"

#include "app/base/error.h"

namespace kaliro::core_control {

std::shared_ptr<ServerStream<zuel::api::MonitorServerResponse>>
CoreClient::monitorServer(const zuel::api::MonitorServerRequest& request, QObject* context,
                          ServerStream<zuel::api::MonitorServerResponse>::Handlers handlers)
{
    using Stream = ServerStream<zuel::api::MonitorServerResponse>;
    auto stream = std::make_shared<Stream>(context, std::move(handlers));
    QFuture<void> ready = m_ready.future();
    if (!ready.isFinished()) {
        stream->fail(std::make_exception_ptr(Error(QStringLiteral("Core is not ready"))));
        return stream;
    }
    try {
        // Does not block, since the future is finished; it is called to rethrow the error of a
        // failed start.
        ready.waitForFinished();
    } catch (...) {
        stream->fail(std::current_exception());
        return stream;
    }
    // The start has succeeded here, so the stub is set.
    auto api = m_api;
    auto held = std::make_shared<zuel::api::MonitorServerRequest>(request);
    stream->open(
        [&](grpc::ClientContext* callContext, grpc::ClientReadReactor<zuel::api::MonitorServerResponse>* reactor) {
            api->stub->async()->MonitorServer(callContext, held.get(), reactor);
        },
        held);
    return stream;
}

}  // namespace kaliro::core_control
