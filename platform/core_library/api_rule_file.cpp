// Api.ParseClashRuleFile: the rule file reader of clash_rule_file.h behind the API.

#include "platform/core_library/api_service.h"
#include "platform/core_library/call_gate.h"
#include "platform/core_library/clash_rule_file.h"

namespace kaliro::devcore {

// Scripts answer for the whole content.
grpc::Status ApiService::ParseClashRuleFile(Context* context, const zuel::api::ParseClashRuleFileRequest* request,
                                            zuel::api::ParseClashRuleFileResponse* response)
{
    if (auto refused = enterCall(*context, m_clientCertPem, "Api.ParseClashRuleFile", *request))
        return *refused;
    if (auto scripted = scriptedAnswer("Api.ParseClashRuleFile", request->content(), response))
        return *scripted;
    try {
        *response = parseRuleFile(request->content());
    } catch (const RuleFileError& e) {
        return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, e.what());
    }
    return grpc::Status::OK;
}

}  // namespace kaliro::devcore
