#pragma once

#include "app/core_control/api_client/elvo_status.h"
#include "app/core_control/api_client/geo_data_downloader.h"
#include "app/core_control/api_client/grpc_call.h"
#include "app/base/futures.h"
#include "app/base/shared_result.h"

#include "zuel/api.grpc.pb.h"
#include "zuel/tls.pb.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

namespace kaliro::core_control {

// The application's connection to the API server inside the core library: fresh
// TLS material, the server started on a free loopback port (up to five ports), one
// mutual-TLS channel, the ready signal, and the core's run status passed on to the
// server. Every wrapper waits for ready; after a failed start each fails with the
// start's error. Lives on the UI thread; replies arrive on gRPC threads, so
// continue the futures on a context object.
class CoreClient : public QObject {
    Q_OBJECT
public:
    // Neither pointer is owned; both may be null (no status is then passed on, and
    // a missing geoip file is not downloaded first).
    explicit CoreClient(ElvoStatusSource* statusSource = nullptr, GeoDataDownloader* geoData = nullptr, QObject* parent = nullptr);
    ~CoreClient() override;

    // The geo data manager is made over this client, so it is handed over once it
    // exists (not owned; null: no download before a lookup).
    void setGeoData(GeoDataDownloader* geoData) { m_geoData = geoData; }

    // Runs once; later calls return the same result. The TLS material and the
    // StartApiServer attempts run off the calling thread; ready() follows this future.
    // A failed start is logged and reported here; showing it is the caller's.
    QFuture<void> start();
    // Finishes when the channel exists, or with the start's error.
    QFuture<void> ready() { return m_ready.future(); }

    QFuture<zuel::api::DownloadResponse> download(const zuel::api::DownloadRequest& request);
    QFuture<zuel::api::HandlerUsableResponse> handlerUsable(const zuel::api::HandlerUsableRequest& request);
    QFuture<zuel::api::UpdateSubscriptionResponse> updateSubscription(const zuel::api::UpdateSubscriptionRequest& request);
    // Makes sure geoip.dat exists first (downloading it through the geo data
    // manager, whose task is announced to longTasks()), then asks; fails with
    // GeoDataUnavailable when the file is missing and there is no download source.
    // Taken by value: an area update asks for 10,000 addresses at once, and each copy
    // of them held the UI thread.
    QFuture<zuel::api::GeoIPResponse> geoIP(zuel::api::GeoIPRequest request);
    QFuture<int> rttTest(const zuel::api::RttTestRequest& request);
    QFuture<zuel::api::DecodeResponse> decode(const QString& data);
    // The core posts the signed log upload; fails with the call's error.
    QFuture<void> uploadLog(const zuel::api::UploadLogRequest& request);
    // The core reads a rule file's bytes into domains, networks and applications.
    QFuture<zuel::api::ParseClashRuleFileResponse> parseClashRuleFile(const QByteArray& content);
    // Opens the speed test stream once ready; a failed start fails the stream.
    std::shared_ptr<ServerStream<zuel::api::SpeedTestResponse>> speedTest(const zuel::api::SpeedTestRequest& request, QObject* context,
                                                                          ServerStream<zuel::api::SpeedTestResponse>::Handlers handlers);

    // The server monitor stream, opened at once: before the client is ready (or after
    // a failed start) it fails at once instead of waiting (core_client_servers.cpp).
    std::shared_ptr<ServerStream<zuel::api::MonitorServerResponse>>
    monitorServer(const zuel::api::MonitorServerRequest& request, QObject* context,
                  ServerStream<zuel::api::MonitorServerResponse>::Handlers handlers);

    // Further Api methods: waits for ready, then issues
    // `stub->async()->Method(context, request, response, done)` through `start`, and
    // gives `map(response)` (the response itself by default).
    // Calls start on a thread of their own, one after the other in the order they
    // were made: the process's first call sets up gRPC's callback machinery (tens of
    // milliseconds) and every start costs about half a millisecond, which a test of
    // many nodes would otherwise spend on the UI thread.
    template <typename Response, typename Request, typename Start, typename Map = std::identity>
    auto call(Request request, Start start, Map map = {})
    {
        using Result = std::decay_t<std::invoke_result_t<Map&, Response&&>>;
        Completer<Result> reply;
        startCall<Response>(std::move(request), std::move(start), [reply, map](Outcome<Response> outcome) mutable {
            if (!outcome.ok())
                return reply.fail(outcome.error);
            try {
                if constexpr (std::is_void_v<Result>) {
                    map(std::move(*outcome.value));
                    reply.succeed();
                } else
                    reply.succeed(map(std::move(*outcome.value)));
            } catch (...) {
                reply.fail(std::current_exception());
            }
        });
        return reply.future();
    }

    // The call itself: `done(outcome)` runs on a gRPC thread, or on the calls' thread
    // with the start's error when the client did not become ready.
    template <typename Response, typename Request, typename Start, typename Done>
    void startCall(Request request, Start start, Done done)
    {
        startOnceReady([request = std::move(request), start = std::move(start), done = std::move(done)](
                           const std::shared_ptr<Api>& api, const std::exception_ptr& notReady) mutable {
            if (notReady)
                return done(Outcome<Response>{{}, notReady});
            unaryCall<Response>(
                std::move(request),
                [&](auto* context, auto* req, auto* resp, auto finished) {
                    start(api->stub->async(), context, req, resp, std::move(finished));
                },
                std::move(done));
        });
    }

private:
    struct Api {
        std::shared_ptr<grpc::Channel> channel;
        std::unique_ptr<zuel::api::Api::Stub> stub;
    };

    // Blocking: fresh TLS material, the API server on a free port, the channel.
    static std::shared_ptr<Api> startApiServerAndChannel();
    using CallStart = std::function<void(const std::shared_ptr<Api>& api, const std::exception_ptr& notReady)>;
    // Runs `start` on the calls' thread once the start has ended, in the order of the
    // calls: `api` is there, or `notReady` says why not.
    void startOnceReady(CallStart start);
    void settleReady(const std::exception_ptr& error);
    void followStatus();
    void sendElvoStatus(bool on);

    ElvoStatusSource* m_statusSource;
    GeoDataDownloader* m_geoData;
    std::shared_ptr<Api> m_api = std::make_shared<Api>();
    SharedResult<void> m_ready;  // every caller waits on a future of its own
    std::mutex m_startsMutex;
    std::optional<std::exception_ptr> m_readyOutcome;  // set once the start has ended
    std::vector<CallStart> m_waitingStarts;            // calls made before that
    bool m_started = false;
    StreamSubscription m_statusSubscription;
    std::optional<ElvoStatus> m_lastStatus;
    QFuture<void> m_statusSent = QtFuture::makeReadyFuture();
    QThreadPool m_callStarts;  // one thread: calls start in order
};

}  // namespace kaliro::core_control
