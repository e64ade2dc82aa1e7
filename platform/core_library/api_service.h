#pragma once

#include "zuel/api.grpc.pb.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace kaliro::devcore {

class GeoIpTable;

// zuel.api.Api as the development core serves it. Latency and usability tests are
// timed TCP connects; a speed test probes each handler's first hop; GeoIP answers
// from the geoip file it was started with; ProcessGeoFiles writes the simplified
// files from the full ones; downloads and subscriptions are fetched
// directly (the development core does not proxy, so the handlers are not used);
// share text is decoded by its own decoder and subscriptions are stored into the
// database at `dbPath`; rule files, server calls and log uploads are served by
// their own files.
class ApiService final : public zuel::api::Api::Service {
public:
    ApiService(std::string clientCertPem, std::string geoipPath, std::string dbPath)
        : m_clientCertPem(std::move(clientCertPem)), m_geoipPath(std::move(geoipPath)), m_dbPath(std::move(dbPath))
    {}

    using Context = grpc::ServerContext;
    grpc::Status UpdateElvoStatus(Context*, const zuel::api::UpdateElvoStatusRequest*, zuel::api::Receipt*) override;
    grpc::Status UpdateSubscription(Context*, const zuel::api::UpdateSubscriptionRequest*, zuel::api::UpdateSubscriptionResponse*) override;
    grpc::Status Download(Context*, const zuel::api::DownloadRequest*, zuel::api::DownloadResponse*) override;
    grpc::Status ProcessGeoFiles(Context*, const zuel::api::ProcessGeoFilesRequest*, zuel::api::ProcessGeoFilesResponse*) override;
    grpc::Status HandlerUsable(Context*, const zuel::api::HandlerUsableRequest*, zuel::api::HandlerUsableResponse*) override;
    grpc::Status RttTest(Context*, const zuel::api::RttTestRequest*, zuel::api::RttTestResponse*) override;
    grpc::Status SpeedTest(Context*, const zuel::api::SpeedTestRequest*, grpc::ServerWriter<zuel::api::SpeedTestResponse>*) override;
    grpc::Status GeoIP(Context*, const zuel::api::GeoIPRequest*, zuel::api::GeoIPResponse*) override;
    grpc::Status Decode(Context*, const zuel::api::DecodeRequest*, zuel::api::DecodeResponse*) override;
    grpc::Status ParseClashRuleFile(Context*, const zuel::api::ParseClashRuleFileRequest*, zuel::api::ParseClashRuleFileResponse*) override;
    grpc::Status RunRealiScanner(Context*, const zuel::api::RunRealiScannerRequest*, zuel::api::RunRealiScannerResponse*) override;
    grpc::Status MonitorServer(Context*, const zuel::api::MonitorServerRequest*,
                               grpc::ServerWriter<zuel::api::MonitorServerResponse>*) override;
    grpc::Status GetServerPublicKey(Context*, const zuel::api::GetServerPublicKeyRequest*, zuel::api::GetServerPublicKeyResponse*) override;
    grpc::Status ServerAction(Context*, const zuel::api::ServerActionRequest*, zuel::api::ServerActionResponse*) override;
    grpc::Status Deploy(Context*, const zuel::api::DeployRequest*, zuel::api::DeployResponse*) override;
    grpc::Status GenerateX25519KeyPair(Context*, const zuel::api::GenerateX25519KeyPairRequest*,
                                       zuel::api::GenerateX25519KeyPairResponse*) override;
    grpc::Status GenerateCert(Context*, const zuel::api::GenerateCertRequest*, zuel::api::GenerateCertResponse*) override;
    grpc::Status UploadLog(Context*, const zuel::api::UploadLogRequest*, zuel::api::UploadLogResponse*) override;

private:
    // The geoip file's countries, read once per version of the file.
    std::shared_ptr<const GeoIpTable> geoIpTable();

    std::string m_clientCertPem;
    std::string m_geoipPath;
    std::string m_dbPath;
    std::mutex m_geoIpMutex;
    std::shared_ptr<const GeoIpTable> m_geoIp;
    std::uintmax_t m_geoIpSize = 0;
    std::filesystem::file_time_type m_geoIpModified;
};

}  // namespace kaliro::devcore
