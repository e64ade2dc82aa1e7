#include "app/core_control/api_client/grpc_call.h"

#include "zuel/api.grpc.pb.h"

#include <mutex>

namespace kaliro::core_control {

void keepCallbackQueueAlive()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // A channel that is never released, with one callback call (to a port nobody
        // serves) so that it holds the shared callback queue.
        static auto* channel = new std::shared_ptr<grpc::Channel>(
            grpc::CreateChannel("127.0.0.1:1", grpc::InsecureChannelCredentials()));
        static auto* stub = zuel::api::Api::NewStub(*channel).release();
        unaryCall<zuel::api::Receipt>(
            zuel::api::UpdateElvoStatusRequest(),
            [](auto* context, auto* req, auto* resp, auto done) {
                context->set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(1));
                stub->async()->UpdateElvoStatus(context, req, resp, std::move(done));
            },
            [](const Outcome<zuel::api::Receipt>&) {});
    });
}

}  // namespace kaliro::core_control
