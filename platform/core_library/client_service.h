/*
 * Declares the gRPC service object that a development core run registers with its server. Calls
 * arrive through the overrides, while messages for the two streaming calls come from the other
 * side: whoever holds a hub reference sends into it, and the handler serving that hub writes to
 * its clients. Both sides share the hubs, which live inside the service, so the object must
 * outlive its open streams and the references handed out. To stop, end the streams with
 * closeStreams so that their handlers can return.
 */
#pragma once

#include "platform/core_library/stream_hub.h"

#include "zuel/clientgrpc.grpc.pb.h"

#include <string>

namespace kaliro::devcore {

// zuel.clientgrpc.ClientService of the running development core. It does not proxy,
// so the live changes are accepted and recorded only; RttTest is a timed TCP
// connect; the two streams carry what tests emit.
class ClientService final : public zuel::clientgrpc::ClientService::Service {
public:
    explicit ClientService(std::string clientCertPem) : m_clientCertPem(std::move(clientCertPem)) {}

    // The reference points into this object, so it must not be kept past the service's lifetime.
    // What is sent through this hub reaches the streams that Communicate serves.
    StreamHub<zuel::clientgrpc::CommunicateMessage>& communicateHub() { return m_communicate; }
    StreamHub<zuel::userlogger::UserLogMessage>& userLogHub() { return m_userLog; }
    // Ends every open stream (the core stops).
    void closeStreams()
    {
        // Both hubs have to be closed: a synchronous streaming handler occupies its call until
        // serve returns, and a gRPC server shutdown without a deadline waits for such calls.
        m_communicate.close();
        m_userLog.close();
    }

    using Context = grpc::ServerContext;
    grpc::Status NotifyHandlerChange(Context*, const zuel::clientgrpc::HandlerChangeNotify*,
                                     zuel::clientgrpc::HandlerChangeNotifyResponse*) override;
    grpc::Status UpdateGeo(Context*, const zuel::clientgrpc::UpdateGeoRequest*, zuel::clientgrpc::UpdateGeoResponse*) override;
    grpc::Status Communicate(Context*, const zuel::clientgrpc::CommunicateRequest*,
                             grpc::ServerWriter<zuel::clientgrpc::CommunicateMessage>*) override;
    grpc::Status RttTest(Context*, const zuel::clientgrpc::RttTestRequest*, zuel::clientgrpc::RttTestResponse*) override;
    grpc::Status SetOutboundHandlerSpeed(Context*, const zuel::clientgrpc::SetOutboundHandlerSpeedRequest*,
                                         zuel::clientgrpc::SetOutboundHandlerSpeedResponse*) override;
    grpc::Status UpdateSelectorBalancer(Context*, const zuel::clientgrpc::UpdateSelectorBalancerRequest*,
                                        zuel::clientgrpc::Receipt*) override;
    grpc::Status ChangeSelector(Context*, const zuel::clientgrpc::ChangeSelectorRequest*,
                                zuel::clientgrpc::ChangeSelectorResponse*) override;
    grpc::Status UpdateSelectorFilter(Context*, const zuel::clientgrpc::UpdateSelectorFilterRequest*,
                                      zuel::clientgrpc::Receipt*) override;
    grpc::Status AddGeoDomain(Context*, const zuel::clientgrpc::GeoDomainRequest*, zuel::clientgrpc::Receipt*) override;
    grpc::Status RemoveGeoDomain(Context*, const zuel::clientgrpc::GeoDomainRequest*, zuel::clientgrpc::Receipt*) override;
    grpc::Status ChangeRoutingMode(Context*, const zuel::clientgrpc::ChangeRoutingModeRequest*,
                                   zuel::clientgrpc::ChangeRoutingModeResponse*) override;
    grpc::Status SwitchFakeDns(Context*, const zuel::clientgrpc::SwitchFakeDnsRequest*,
                               zuel::clientgrpc::SwitchFakeDnsResponse*) override;
    grpc::Status AddInbound(Context*, const zuel::clientgrpc::AddInboundRequest*, zuel::clientgrpc::AddInboundResponse*) override;
    grpc::Status RemoveInbound(Context*, const zuel::clientgrpc::RemoveInboundRequest*,
                               zuel::clientgrpc::RemoveInboundResponse*) override;
    grpc::Status SetSubscriptionInterval(Context*, const zuel::clientgrpc::SetSubscriptionIntervalRequest*,
                                         zuel::clientgrpc::SetSubscriptionIntervalResponse*) override;
    grpc::Status SetAutoSubscriptionUpdate(Context*, const zuel::clientgrpc::SetAutoSubscriptionUpdateRequest*,
                                           zuel::clientgrpc::Receipt*) override;
    // This toggle and ToggleUserLog are the two unary changes with a lasting effect beyond the
    // gate: they set switches in the process-wide UserLogFeed, not in this object.
    grpc::Status ToggleLogAppId(Context*, const zuel::clientgrpc::ToggleLogAppIdRequest*,
                                zuel::clientgrpc::ToggleLogAppIdResponse*) override;
    grpc::Status ToggleUserLog(Context*, const zuel::clientgrpc::ToggleUserLogRequest*,
                               zuel::clientgrpc::ToggleUserLogResponse*) override;
    grpc::Status UserLogStream(Context*, const zuel::clientgrpc::UserLogStreamRequest*,
                               grpc::ServerWriter<zuel::userlogger::UserLogMessage>*) override;

private:
    // Set by the constructor and afterwards only handed to the gate. gRPC may run handlers on
    // several threads at once, so code that changed it later would need a lock.
    std::string m_clientCertPem;
    StreamHub<zuel::clientgrpc::CommunicateMessage> m_communicate;
    StreamHub<zuel::userlogger::UserLogMessage> m_userLog;
};

}  // namespace kaliro::devcore
