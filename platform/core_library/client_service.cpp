/*
 * Answers each ClientService call in two steps: DEVCORE_ENTER first runs the shared enterCall gate
 * with the client certificate, the method name and the request, and whatever it refuses ends there
 * with that status. Past the gate, most handlers return OK and leave the response at its defaults.
 * The two log toggles write to the process-wide UserLogFeed, RttTest hands over to answerRttTest,
 * and the two streaming calls are served from the hubs the service owns. The gate has to come
 * first in each handler, so that a refused call changes nothing.
 */
#include "platform/core_library/client_service.h"

#include "platform/core_library/call_gate.h"
#include "platform/core_library/rtt_test.h"
#include "platform/core_library/user_log_feed.h"

namespace kaliro::devcore {

using namespace zuel::clientgrpc;

// Expands to a hidden return, so it works only in a handler whose parameters are named context and
// request. The name must be a string literal because it is joined to its neighbour: "UpdateGeo"
// becomes "ClientService.UpdateGeo", the form in which tests name the method to the control
// functions.
#define DEVCORE_ENTER(name)                                                                   \
    if (auto refused = enterCall(*context, m_clientCertPem, "ClientService." name, *request)) \
    return *refused

// Live changes: accepted and recorded; the development core has no proxy to change.

grpc::Status ClientService::NotifyHandlerChange(Context* context, const HandlerChangeNotify* request, HandlerChangeNotifyResponse*)
{
    DEVCORE_ENTER("NotifyHandlerChange");
    return grpc::Status::OK;
}

grpc::Status ClientService::UpdateGeo(Context* context, const UpdateGeoRequest* request, UpdateGeoResponse*)
{
    DEVCORE_ENTER("UpdateGeo");
    return grpc::Status::OK;
}

grpc::Status ClientService::SetOutboundHandlerSpeed(Context* context, const SetOutboundHandlerSpeedRequest* request, SetOutboundHandlerSpeedResponse*)
{
    DEVCORE_ENTER("SetOutboundHandlerSpeed");
    return grpc::Status::OK;
}

grpc::Status ClientService::UpdateSelectorBalancer(Context* context, const UpdateSelectorBalancerRequest* request, Receipt*)
{
    DEVCORE_ENTER("UpdateSelectorBalancer");
    return grpc::Status::OK;
}

grpc::Status ClientService::ChangeSelector(Context* context, const ChangeSelectorRequest* request, ChangeSelectorResponse*)
{
    DEVCORE_ENTER("ChangeSelector");
    return grpc::Status::OK;
}

grpc::Status ClientService::UpdateSelectorFilter(Context* context, const UpdateSelectorFilterRequest* request, Receipt*)
{
    DEVCORE_ENTER("UpdateSelectorFilter");
    return grpc::Status::OK;
}

grpc::Status ClientService::AddGeoDomain(Context* context, const GeoDomainRequest* request, Receipt*)
{
    DEVCORE_ENTER("AddGeoDomain");
    return grpc::Status::OK;
}

grpc::Status ClientService::RemoveGeoDomain(Context* context, const GeoDomainRequest* request, Receipt*)
{
    DEVCORE_ENTER("RemoveGeoDomain");
    return grpc::Status::OK;
}

grpc::Status ClientService::ChangeRoutingMode(Context* context, const ChangeRoutingModeRequest* request, ChangeRoutingModeResponse*)
{
    DEVCORE_ENTER("ChangeRoutingMode");
    return grpc::Status::OK;
}

grpc::Status ClientService::SwitchFakeDns(Context* context, const SwitchFakeDnsRequest* request, SwitchFakeDnsResponse*)
{
    DEVCORE_ENTER("SwitchFakeDns");
    return grpc::Status::OK;
}

grpc::Status ClientService::AddInbound(Context* context, const AddInboundRequest* request, AddInboundResponse*)
{
    DEVCORE_ENTER("AddInbound");
    return grpc::Status::OK;
}

grpc::Status ClientService::RemoveInbound(Context* context, const RemoveInboundRequest* request, RemoveInboundResponse*)
{
    DEVCORE_ENTER("RemoveInbound");
    return grpc::Status::OK;
}

grpc::Status ClientService::SetSubscriptionInterval(Context* context, const SetSubscriptionIntervalRequest* request, SetSubscriptionIntervalResponse*)
{
    DEVCORE_ENTER("SetSubscriptionInterval");
    return grpc::Status::OK;
}

grpc::Status ClientService::SetAutoSubscriptionUpdate(Context* context, const SetAutoSubscriptionUpdateRequest* request, Receipt*)
{
    DEVCORE_ENTER("SetAutoSubscriptionUpdate");
    return grpc::Status::OK;
}

grpc::Status ClientService::ToggleLogAppId(Context* context, const ToggleLogAppIdRequest* request, ToggleLogAppIdResponse*)
{
    DEVCORE_ENTER("ToggleLogAppId");
    // Reached only past the gate, so a call that was refused or scripted to fail leaves the switch
    // as it was. DevCoreUserLogSwitches reads the same feed.
    UserLogFeed::instance().setLogAppId(request->enable());
    return grpc::Status::OK;
}

grpc::Status ClientService::ToggleUserLog(Context* context, const ToggleUserLogRequest* request, ToggleUserLogResponse*)
{
    DEVCORE_ENTER("ToggleUserLog");
    UserLogFeed::instance().setUserLog(request->enable());
    return grpc::Status::OK;
}

grpc::Status ClientService::RttTest(Context* context, const RttTestRequest* request, RttTestResponse* response)
{
    DEVCORE_ENTER("RttTest");
    // The full method name goes along because tests script this method's answers under it, apart
    // from those of "Api.RttTest".
    return answerRttTest("ClientService.RttTest", *request, response);
}

grpc::Status ClientService::Communicate(Context* context, const CommunicateRequest* request,
                                        grpc::ServerWriter<CommunicateMessage>* writer)
{
    DEVCORE_ENTER("Communicate");
    // With a synchronous gRPC service the stream ends when this handler returns, so it stays open
    // just as long as serve runs; the request itself matters only to the gate.
    return m_communicate.serve(context, writer);
}

grpc::Status ClientService::UserLogStream(Context* context, const UserLogStreamRequest* request,
                                          grpc::ServerWriter<zuel::userlogger::UserLogMessage>* writer)
{
    DEVCORE_ENTER("UserLogStream");
    return m_userLog.serve(context, writer);
}

#undef DEVCORE_ENTER

}  // namespace kaliro::devcore
