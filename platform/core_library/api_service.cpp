/*
 * Answers the Api calls in one common order: the gate macro checks the peer and records the call,
 * a script may then replace the work, and otherwise a helper does it. Exceptions caught from
 * helpers become gRPC statuses with their text. The handler tests share small functions that pick
 * the hop, port and tag to probe. GeoIP lookups share one cached table, guarded by a mutex because
 * gRPC may run several calls at once.
 */
#include "platform/core_library/api_service.h"

#include "platform/core_library/call_gate.h"
#include "platform/core_library/direct_download.h"
#include "platform/core_library/geo_files.h"
#include "platform/core_library/log_upload.h"
#include "platform/core_library/rtt_test.h"
#include "platform/core_library/server_methods.h"
#include "platform/core_library/share_links/share_text_decoder.h"
#include "platform/core_library/subscription_update.h"
#include "platform/core_library/tcp_probe.h"

#include <chrono>

#include <filesystem>

namespace kaliro::devcore {
namespace {

// The first hop is what a TCP probe can reach: a node's own address, or the
// entry of a chain.
const zuel::OutboundHandlerConfig* firstHop(const zuel::HandlerConfig& handler)
{
    // An outbound is its own first hop. In a chain only the entry can be reached directly, since
    // later hops are reached through it.
    if (handler.has_outbound())
        return &handler.outbound();
    if (handler.has_chain() && handler.chain().handlers_size() > 0)
        return &handler.chain().handlers(0);
    // Neither an outbound nor a chain with hops: callers must check for null before they read an
    // address.
    return nullptr;
}

// A chain goes by its own tag, not by that of its first hop. With neither set, protobuf's default
// outbound gives an empty tag.
std::string tagOf(const zuel::HandlerConfig& handler) { return handler.has_chain() ? handler.chain().tag() : handler.outbound().tag(); }

// A single port wins over ranges. With port 0 and ranges 2000-3000 and 5000-6000 the result is
// 2000, the start of the first range; with neither it is 0.
uint32_t portOf(const zuel::OutboundHandlerConfig& hop)
{
    if (hop.port() != 0 || hop.ports_size() == 0)
        return hop.port();
    return hop.ports(0).from();
}

// A nominal speed for a handler whose first hop answers: the development core does
// not proxy, so nothing is downloaded and this is no measurement.
constexpr int32_t kNominalDown = 1048576;

// Only whether the probe throws matters here; its timing is dropped. A failed probe gives speed 0
// instead of an error, so one dead handler doesn't end the whole speed test.
int32_t probedDown(const zuel::HandlerConfig& handler)
{
    const zuel::OutboundHandlerConfig* hop = firstHop(handler);
    if (!hop)
        return 0;
    try {
        probeTcp(hop->address(), portOf(*hop), 5000, tagOf(handler));
        return kNominalDown;
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace

// Returns from the method that uses it when the call is refused. It relies on parameters named
// `context` and `request`, and `name` must be a string literal because it is joined to "Api." at
// compile time. The caller's semicolon ends the final return.
#define DEVCORE_ENTER(name)                                                                                                                \
    if (auto refused = enterCall(*context, m_clientCertPem, "Api." name, *request))                                                        \
    return *refused

grpc::Status ApiService::UpdateElvoStatus(Context* context, const zuel::api::UpdateElvoStatusRequest* request, zuel::api::Receipt*)
{
    // The gate is all that happens here: the call is recorded, a scripted failure can still be
    // returned, and the receipt stays as it came.
    DEVCORE_ENTER("UpdateElvoStatus");
    return grpc::Status::OK;
}

// Scripts answer for the subscription's id, or for "all".
grpc::Status ApiService::UpdateSubscription(Context* context, const zuel::api::UpdateSubscriptionRequest* request,
                                            zuel::api::UpdateSubscriptionResponse* response)
{
    DEVCORE_ENTER("UpdateSubscription");
    // `all` wins over an id that is also set. A request for id 7 looks up the script under "7".
    const std::string key = request->all() ? std::string("all") : std::to_string(request->id());
    if (auto scripted = scriptedAnswer("Api.UpdateSubscription", key, response))
        return *scripted;
    // Checked after the script, so scripted answers work on a server that has no database.
    if (m_dbPath.empty())
        return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, "the API server was started without dbPath");
    try {
        *response = updateSubscriptions(m_dbPath, *request, [] {
            // The clock is passed as a function returning milliseconds since the system clock's
            // epoch, so the update code takes the time when it needs it.
            return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
        });
    } catch (const NoSuchSubscription& e) {
        // Handlers are tried in order, so the narrower one comes first and keeps an unknown
        // subscription apart from the failures reported as INTERNAL.
        return grpc::Status(grpc::StatusCode::NOT_FOUND, e.what());
    } catch (const std::exception& e) {
        return grpc::Status(grpc::StatusCode::INTERNAL, e.what());
    }
    return grpc::Status::OK;
}

grpc::Status ApiService::Download(Context* context, const zuel::api::DownloadRequest* request, zuel::api::DownloadResponse*)
{
    DEVCORE_ENTER("Download");
    // The outcome is the file at `dest`; the response carries nothing, so the status alone tells
    // the client whether it worked.
    try {
        downloadToFile(request->url(), request->dest());
    } catch (const std::exception& e) {
        return grpc::Status(grpc::StatusCode::UNAVAILABLE, e.what());
    }
    return grpc::Status::OK;
}

grpc::Status ApiService::ProcessGeoFiles(Context* context, const zuel::api::ProcessGeoFilesRequest* request,
                                         zuel::api::ProcessGeoFilesResponse*)
{
    DEVCORE_ENTER("ProcessGeoFiles");
    try {
        processGeoFiles(*request);
    } catch (const std::exception& e) {
        return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, e.what());
    }
    return grpc::Status::OK;
}

grpc::Status ApiService::HandlerUsable(Context* context, const zuel::api::HandlerUsableRequest* request,
                                       zuel::api::HandlerUsableResponse* response)
{
    DEVCORE_ENTER("HandlerUsable");
    const zuel::OutboundHandlerConfig* hop = firstHop(request->handler());
    // This must come before the script lookup, whose key is the hop's address. A handler without a
    // hop is therefore refused even when answers are scripted.
    if (!hop)
        return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "the handler has no address");
    // Keyed by address, unlike SpeedTest, which uses the tag: handlers with the same first address
    // share one scripted answer.
    if (auto scripted = scriptedAnswer("Api.HandlerUsable", hop->address(), response))
        return *scripted;
    try {
        const ProbeResult probe = probeTcp(hop->address(), portOf(*hop), 5000, tagOf(request->handler()));
        response->set_ping(static_cast<int32_t>(probe.milliseconds));
        response->set_ip(probe.peerAddress);
    } catch (const std::exception& e) {
        return grpc::Status(grpc::StatusCode::UNAVAILABLE, e.what());
    }
    return grpc::Status::OK;
}

grpc::Status ApiService::RttTest(Context* context, const zuel::api::RttTestRequest* request, zuel::api::RttTestResponse* response)
{
    DEVCORE_ENTER("RttTest");
    return answerRttTest("Api.RttTest", *request, response);
}

// One result per handler, in request order, each as soon as it is known.
grpc::Status ApiService::SpeedTest(Context* context, const zuel::api::SpeedTestRequest* request,
                                   grpc::ServerWriter<zuel::api::SpeedTestResponse>* writer)
{
    DEVCORE_ENTER("SpeedTest");
    for (const zuel::HandlerConfig& handler : request->handlers()) {
        const std::string tag = tagOf(handler);
        // Asks KeyScript directly because scriptedAnswer treats an omission as "do the real work",
        // while here it must drop one result.
        const std::optional<KeyAnswer> answer = KeyScript::instance().answer("Api.SpeedTest", tag);
        zuel::api::SpeedTestResponse result;
        // Nothing is written for this handler but the later ones still run, so clients must match
        // results by tag and not by position.
        if (answer && answer->kind == KeyAnswer::Kind::omit)
            continue;
        // Ends the stream, but results already written stay sent. With a failure scripted for the
        // second of three handlers, the client gets the first result and then this status.
        if (answer && answer->kind == KeyAnswer::Kind::failure)
            return grpc::Status(static_cast<grpc::StatusCode>(answer->code), answer->message);
        if (answer && answer->kind == KeyAnswer::Kind::reply) {
            // The scripted reply is sent as it stands, including its tag; the handler's tag is not
            // filled in.
            if (!result.ParseFromString(answer->reply))
                return grpc::Status(grpc::StatusCode::INTERNAL, "the scripted reply of Api.SpeedTest does not parse");
        } else {
            // Reached without an answer and also for `ownWork`, where the script leaves the result
            // to the probe.
            result.set_tag(tag);
            result.set_down(probedDown(handler));
        }
        // Write returns false once the stream is broken. Stopping here spares the remaining
        // handlers' probes, though a cancellation during a probe is noticed only after that probe
        // ends.
        if (context->IsCancelled() || !writer->Write(result))
            return grpc::Status(grpc::StatusCode::CANCELLED, "the speed test was cancelled");
    }
    return grpc::Status::OK;
}

// Size and modification time together identify a version of the file. Callers share ownership of
// the table, so one still answering from an old table keeps it alive while another call replaces
// the cached one.
std::shared_ptr<const GeoIpTable> ApiService::geoIpTable()
{
    std::error_code error;
    // Size and time are taken before the file is read. If it is replaced in between, the stored
    // values are the old ones and the next call reads it again.
    const auto size = std::filesystem::file_size(m_geoipPath, error);
    const auto modified = std::filesystem::last_write_time(m_geoipPath, error);
    if (error)
        throw GeoFileError("cannot read the geo file \"" + m_geoipPath + "\": " + error.message());
    // Held during the load too, so calls arriving together wait for one read instead of each
    // parsing the file.
    std::lock_guard lock(m_geoIpMutex);
    // A new download replaces the file: read it again then.
    if (!m_geoIp || m_geoIpSize != size || m_geoIpModified != modified) {
        // The size and time are stored only after the load succeeds. If the constructor throws,
        // the old state stays and the next call tries again.
        m_geoIp = std::make_shared<const GeoIpTable>(m_geoipPath);
        m_geoIpSize = size;
        m_geoIpModified = modified;
    }
    return m_geoIp;
}

// Like the real core it needs the geoip file, and answers from it. Scripts give
// countries per IP, and an omitted IP ends the reply before it.
grpc::Status ApiService::GeoIP(Context* context, const zuel::api::GeoIPRequest* request, zuel::api::GeoIPResponse* response)
{
    DEVCORE_ENTER("GeoIP");
    std::error_code error;
    // The error_code overload reports a missing or unreadable path as false instead of throwing.
    if (m_geoipPath.empty() || !std::filesystem::is_regular_file(m_geoipPath, error))
        return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, "no geoip file at \"" + m_geoipPath + "\"");
    std::shared_ptr<const GeoIpTable> table;
    // The file can still vanish or prove unreadable after the check above. The table is loaded
    // even if scripts answer for all the addresses.
    try {
        table = geoIpTable();
    } catch (const std::exception& e) {
        return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, e.what());
    }
    for (const std::string& ip : request->ips()) {
        const std::optional<KeyAnswer> answer = KeyScript::instance().answer("Api.GeoIP", ip);
        // Countries carry no address, so entry i belongs to IP i. Skipping one would shift the
        // later entries; stopping keeps the earlier ones matched.
        if (answer && answer->kind == KeyAnswer::Kind::omit)
            break;
        // A unary call that fails delivers no response message, so countries added so far are lost
        // to the client.
        if (answer && answer->kind == KeyAnswer::Kind::failure)
            return grpc::Status(static_cast<grpc::StatusCode>(answer->code), answer->message);
        // The scripted reply is the country text itself, not a serialized message as in the other
        // methods.
        response->add_countries(answer && answer->kind == KeyAnswer::Kind::reply ? answer->reply : table->countryOf(ip));
    }
    return grpc::Status::OK;
}

// Scripts answer for the whole text.
grpc::Status ApiService::Decode(Context* context, const zuel::api::DecodeRequest* request, zuel::api::DecodeResponse* response)
{
    DEVCORE_ENTER("Decode");
    if (auto scripted = scriptedAnswer("Api.Decode", request->data(), response))
        return *scripted;
    try {
        *response = decodeShareText(request->data());
    } catch (const std::length_error& e) {
        // A length error is put down to the caller's text, hence INVALID_ARGUMENT.
        return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, e.what());
    }
    return grpc::Status::OK;
}

grpc::Status ApiService::RunRealiScanner(Context* context, const zuel::api::RunRealiScannerRequest* request,
                                         zuel::api::RunRealiScannerResponse* response)
{
    DEVCORE_ENTER("RunRealiScanner");
    // The helper's status reaches the client unchanged.
    return answerRunRealiScanner(*request, response);
}

grpc::Status ApiService::MonitorServer(Context* context, const zuel::api::MonitorServerRequest* request,
                                       grpc::ServerWriter<zuel::api::MonitorServerResponse>* writer)
{
    DEVCORE_ENTER("MonitorServer");
    // The context goes along with the writer because a long stream can learn of a cancelled call
    // through it.
    return streamMonitorServer(*context, *request, *writer);
}

grpc::Status ApiService::GetServerPublicKey(Context* context, const zuel::api::GetServerPublicKeyRequest* request,
                                            zuel::api::GetServerPublicKeyResponse* response)
{
    DEVCORE_ENTER("GetServerPublicKey");
    return answerGetServerPublicKey(*request, response);
}

grpc::Status ApiService::ServerAction(Context* context, const zuel::api::ServerActionRequest* request,
                                      zuel::api::ServerActionResponse* response)
{
    DEVCORE_ENTER("ServerAction");
    return answerServerAction(*request, response);
}

grpc::Status ApiService::Deploy(Context* context, const zuel::api::DeployRequest* request, zuel::api::DeployResponse* response)
{
    DEVCORE_ENTER("Deploy");
    return answerDeploy(*request, response);
}

grpc::Status ApiService::GenerateX25519KeyPair(Context* context, const zuel::api::GenerateX25519KeyPairRequest* request,
                                               zuel::api::GenerateX25519KeyPairResponse* response)
{
    DEVCORE_ENTER("GenerateX25519KeyPair");
    // The request serves only the gate's record; the answer doesn't depend on it.
    return answerGenerateX25519KeyPair(response);
}

grpc::Status ApiService::GenerateCert(Context* context, const zuel::api::GenerateCertRequest* request,
                                      zuel::api::GenerateCertResponse* response)
{
    DEVCORE_ENTER("GenerateCert");
    return answerGenerateCert(*request, response);
}

grpc::Status ApiService::UploadLog(Context* context, const zuel::api::UploadLogRequest* request, zuel::api::UploadLogResponse*)
{
    DEVCORE_ENTER("UploadLog");
    // A failed post is reported to the client as UNAVAILABLE with the exception's text.
    try {
        postLogUpload(*request);
    } catch (const std::exception& e) {
        return grpc::Status(grpc::StatusCode::UNAVAILABLE, e.what());
    }
    return grpc::Status::OK;
}

#undef DEVCORE_ENTER

}  // namespace kaliro::devcore
