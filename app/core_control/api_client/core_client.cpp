/*
 * Brings up the API server on the thread pool and turns requests to it into futures over one
 * shared channel. start() builds server and channel in the background, puts them into m_api on the
 * client's own thread and settles the ready result. Unary calls made before that wait in
 * m_waitingStarts, later ones go straight to the one-thread pool, and m_startsMutex keeps both in
 * one order. speedTest() does not use that queue and opens its stream from the ready future
 * itself. A failed start takes the same path, so waiting calls end with its error.
 */
#include "app/core_control/api_client/core_client.h"

#include "app/core_control/library/api_server_bindings.h"
#include "app/core_control/paths/app_paths.h"
#include "app/core_control/api_client/core_channel.h"
#include "app/core_control/api_client/decode_parts.h"
#include "app/core_control/library/core_library_path.h"
#include "app/core_control/library/generate_tls.h"
#include "app/core_control/paths/system_facts.h"
#include "app/base/app_logger.h"
#include "app/base/error.h"
#include "app/base/flow.h"
#include "app/base/futures.h"
#include "app/base/long_tasks.h"
#include "app/base/report_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace kaliro::core_control {
namespace {

// The error thrown when all attempts have failed spells this number out in its text, so the two
// change together.
constexpr int kPortAttempts = 5;

}  // namespace

CoreClient::CoreClient(ElvoStatusSource* statusSource, GeoDataDownloader* geoData, QObject* parent)
    : QObject(parent), m_statusSource(statusSource), m_geoData(geoData)
{
    m_callStarts.setMaxThreadCount(1);
}

// Settling here still hands the waiting calls to m_callStarts. That pool is declared last and so
// destroyed first, and QThreadPool's destructor waits for its queued work, so these calls get
// their error while the other members still exist.
CoreClient::~CoreClient()
{
    // Waiters are never left hanging: also a start still under way ends with the client.
    if (!m_started)
        settleReady(std::make_exception_ptr(std::runtime_error("the core API client was never started")));
    else if (!m_ready.isSettled())
        settleReady(std::make_exception_ptr(std::runtime_error("the core API client was destroyed while starting")));
}

QFuture<void> CoreClient::start()
{
    if (m_started)
        return m_ready.future();
    m_started = true;
    // The TLS material and up to five StartApiServer attempts block, so they run on the
    // thread pool; the channel is handed over, and the ready signal given, on this thread.
    // Through the promise, so that the start fails with the library's own error
    // (QtConcurrent keeps only QException types as they are).
    const auto started = QtConcurrent::run([](QPromise<std::shared_ptr<Api>>& promise) {
        try {
            promise.addResult(startApiServerAndChannel());
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
    whenFinished(started, this, [this](Outcome<std::shared_ptr<Api>> outcome) {
        if (!outcome.ok()) {
            const QString text = errorText(outcome.error);
            settleReady(outcome.error);
            appLogger().error(QStringLiteral("zuelapi client init error"), text);
            reportError(QStringLiteral("zuelapi client init error"), text);
            return;
        }
        // Filled in place rather than replaced: speedTest() copies the m_api pointer before the
        // client is ready and later reads the stub through that copy. Both fields must be set
        // before settleReady(), which lets the calls' thread use them.
        m_api->channel = (*outcome.value)->channel;
        m_api->stub = std::move((*outcome.value)->stub);
        settleReady(nullptr);
        followStatus();
    });
    return m_ready.future();
}

std::shared_ptr<CoreClient::Api> CoreClient::startApiServerAndChannel()
{
    // result() waits for the certificate and rethrows its failure. This and opening the library
    // stand outside the loop, so an error in either fails the start at once instead of using up
    // attempts.
    const zuel::tls::Certificate certificate = generateTls().result();
    appLogger().debug(QStringLiteral("current working directory: ") + QDir::currentPath());
    ApiServerBindings bindings = ApiServerBindings::open(coreLibraryPath());

    std::optional<int> port;
    // Each attempt picks a new port, because another process can take a free one before the server
    // listens on it. If attempts 1 and 2 throw and attempt 3 succeeds, port is set and the
    // condition ends the loop there.
    for (int attempt = 1; attempt <= kPortAttempts && !port; ++attempt) {
        try {
            const int candidate = freeLoopbackPort();
            zuel::api::ApiServerConfig config;
            config.set_listenaddr("127.0.0.1:" + std::to_string(candidate));
            config.set_geoippath(geoipFilePath().toStdString());
            config.set_tunname("zueltun");
            config.set_loglevel(3);
            config.set_dbpath(databaseFilePath().toStdString());
            config.set_clientcert(certificate.certificate());
            const std::string serialized = config.SerializeAsString();
            startApiServer(bindings, QByteArray::fromStdString(serialized));
            // Reached only when startApiServer() has not thrown, so an engaged port means a
            // started server.
            port = candidate;
        } catch (const std::exception& e) {
            appLogger().debug(QStringLiteral("zuelapi client start error: ") + QString::fromStdString(e.what()));
        }
    }
    if (!port)
        throw std::runtime_error("zuelapi client start failed, no available port found in 5 attempts");

    auto api = std::make_shared<Api>();
    api->channel = createCoreChannel(QStringLiteral("127.0.0.1"), *port, certificate);
    if (!api->channel)
        throw std::runtime_error("cannot create the channel to the API server");
    api->stub = zuel::api::Api::NewStub(api->channel);
    appLogger().debug(QStringLiteral("zuelapi client started"));
    return api;
}

// Ends the wait first for the futures of ready(), then for the calls kept by startOnceReady().
// m_readyOutcome tells three states apart: empty while the start is pending, holding a null
// pointer after success, holding the error after a failure.
void CoreClient::settleReady(const std::exception_ptr& error)
{
    if (error)
        m_ready.fail(error);
    else
        m_ready.succeed();
    std::lock_guard lock(m_startsMutex);
    if (m_readyOutcome)
        return;
    m_readyOutcome = error;
    // Queued with the lock still held, so a call made meanwhile on another thread lands behind all
    // of these.
    for (CallStart& start : std::exchange(m_waitingStarts, {}))
        m_callStarts.start([start = std::move(start), api = m_api, error] { start(error ? nullptr : api, error); });
}

// One lock covers the check and the queueing. Otherwise a call could enter m_waitingStarts just
// after settleReady() had emptied it, and nothing would run it. The start itself runs later on the
// pool's thread, without the lock.
void CoreClient::startOnceReady(CallStart start)
{
    std::lock_guard lock(m_startsMutex);
    if (!m_readyOutcome) {
        m_waitingStarts.push_back(std::move(start));
        return;
    }
    m_callStarts.start([start = std::move(start), api = m_api, error = *m_readyOutcome] { start(error ? nullptr : api, error); });
}

void CoreClient::followStatus()
{
    if (!m_statusSource)
        return;
    m_statusSubscription = m_statusSource->subscribeStatus(this, [this](ElvoStatus status) {
        if (m_lastStatus == status)
            return;
        // Statuses other than the two below are remembered too but send nothing. So connected,
        // connected sends one update, while connected, some other status, connected sends two.
        m_lastStatus = status;
        if (status == ElvoStatus::connected)
            sendElvoStatus(true);
        else if (status == ElvoStatus::disconnected)
            sendElvoStatus(false);
    });
}

void CoreClient::sendElvoStatus(bool on)
{
    zuel::api::UpdateElvoStatusRequest request;
    request.set_on(on);
    // Not awaited and failures not reported, but sent one after the other, so the
    // server never takes an older status for the current one. Started on the calls'
    // thread like every other call: the first call of the process connects the channel.
    Completer<void> sent;
    // m_statusSent is the end of the previous update, so this one is issued only after that reply
    // or failure. The first update finds a future that is already finished.
    whenFinished(m_statusSent, this, [this, request, sent](Outcome<void>) {
        const auto start = [](auto* async, auto... args) { async->UpdateElvoStatus(args...); };
        // The outcome is dropped and sent succeeds either way; without that, one failed update
        // would hold back all later ones.
        whenFinished(call<zuel::api::Receipt>(request, start, [](const zuel::api::Receipt&) {}), this,
                     [sent](Outcome<void>) { sent.succeed(); });
    });
    m_statusSent = sent.future();
}

QFuture<zuel::api::DownloadResponse> CoreClient::download(const zuel::api::DownloadRequest& request)
{
    // The generic lambda forwards the context, request, response and completion callback that
    // startCall() supplies. It leaves the choice among the stub's overloads of the method to the
    // compiler, once those types are known. The other wrappers do the same.
    return call<zuel::api::DownloadResponse>(request, [](auto* async, auto... args) { async->Download(args...); });
}

QFuture<zuel::api::HandlerUsableResponse> CoreClient::handlerUsable(const zuel::api::HandlerUsableRequest& request)
{
    return call<zuel::api::HandlerUsableResponse>(request, [](auto* async, auto... args) { async->HandlerUsable(args...); });
}

QFuture<zuel::api::UpdateSubscriptionResponse> CoreClient::updateSubscription(const zuel::api::UpdateSubscriptionRequest& request)
{
    return call<zuel::api::UpdateSubscriptionResponse>(request, [](auto* async, auto... args) { async->UpdateSubscription(args...); });
}

QFuture<int> CoreClient::rttTest(const zuel::api::RttTestRequest& request)
{
    // The map runs where the reply arrives, on a gRPC thread, and must not touch the client's
    // state.
    return call<zuel::api::RttTestResponse>(
        request, [](auto* async, auto... args) { async->RttTest(args...); },
        [](const zuel::api::RttTestResponse& response) { return static_cast<int>(response.ping()); });
}

QFuture<void> CoreClient::uploadLog(const zuel::api::UploadLogRequest& request)
{
    // A map that returns nothing makes call() give a QFuture<void>; an empty reply still finishes
    // it, and an error still fails it.
    return call<zuel::api::UploadLogResponse>(
        request, [](auto* async, auto... args) { async->UploadLog(args...); }, [](const zuel::api::UploadLogResponse&) {});
}

QFuture<zuel::api::ParseClashRuleFileResponse> CoreClient::parseClashRuleFile(const QByteArray& content)
{
    zuel::api::ParseClashRuleFileRequest request;
    // The length is passed explicitly, so zero bytes inside the file do not cut the content short.
    request.set_content(content.constData(), std::size_t(content.size()));
    return call<zuel::api::ParseClashRuleFileResponse>(request, [](auto* async, auto... args) { async->ParseClashRuleFile(args...); });
}

QFuture<zuel::api::DecodeResponse> CoreClient::decode(const QString& data)
{
    const std::string text = data.toStdString();
    // The parts are views into text, which lives only until this method returns. Each request
    // therefore copies its part before the call is queued.
    const std::vector<std::string_view> parts = decodeParts(text);
    const auto start = [](auto* async, auto... args) { async->Decode(args...); };
    const auto request = [](std::string_view part) {
        zuel::api::DecodeRequest one;
        one.set_data(std::string(part));
        return one;
    };
    // Empty text also comes back as one part and is still sent. Past this point there are at least
    // two parts, so the countdown below always has a last reply to finish the future.
    if (parts.size() == 1)
        return call<zuel::api::DecodeResponse>(request(parts.front()), start);
    // The parts' nodes and failed lines one after the other; any failed call fails the
    // whole, with the first failed part's error. The last reply puts them together.
    struct Replies {
        explicit Replies(std::size_t count) : parts(count), left(count) {}
        std::vector<Outcome<zuel::api::DecodeResponse>> parts;
        std::atomic<std::size_t> left;
        Completer<zuel::api::DecodeResponse> whole;
    };
    auto replies = std::make_shared<Replies>(parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // startCall() rather than call(), because a failed part must also fill its slot and count
        // down. Each reply writes only its own slot, so the vector needs no lock.
        startCall<zuel::api::DecodeResponse>(request(parts[i]), start, [replies, i](Outcome<zuel::api::DecodeResponse> part) {
            replies->parts[i] = std::move(part);
            // fetch_sub gives the value before the subtraction: with three parts the replies see
            // 3, 2 and 1, and the one that sees 1 does the merging. The acquire-release order
            // makes the other replies' slots visible to it.
            if (replies->left.fetch_sub(1, std::memory_order_acq_rel) != 1)
                return;
            zuel::api::DecodeResponse whole;
            for (Outcome<zuel::api::DecodeResponse>& each : replies->parts) {
                if (!each.ok())
                    return replies->whole.fail(each.error);
                // MergeFrom appends repeated fields, and the loop goes by part index, so the
                // result follows the order of the text, not that of the replies.
                whole.MergeFrom(*each.value);
            }
            replies->whole.succeed(std::move(whole));
        });
    }
    return replies->whole.future();
}

QFuture<zuel::api::GeoIPResponse> CoreClient::geoIP(zuel::api::GeoIPRequest request)
{
    // A missing geoip file is downloaded first; the lookup is still asked when the
    // download fails.
    auto lookup = std::make_shared<zuel::api::GeoIPRequest>(std::move(request));
    return flow(this, ready())
        .then([this]() -> QFuture<void> {
            // Without a geo data manager the lookup is asked even when the file is missing.
            if (!m_geoData || QFileInfo::exists(geoipFilePath()))
                return doneFuture();
            if (!m_geoData->hasDownloadSource())
                return failedFuture(GeoDataUnavailable());
            const Task<void> download = m_geoData->downloadAndProcessGeo();
            longTasks().announce({LongTaskPurpose::geoFilesForLookup, download.handle()});
            // Succeeds whether or not the download did, so a failure is only logged and the next
            // step still runs.
            Completer<void> tried;
            whenFinished(download.result(), this, [tried](Outcome<void> downloaded) {
                if (!downloaded.ok())
                    appLogger().error(QStringLiteral("downloadAndProcessGeo error"), errorText(downloaded.error));
                tried.succeed();
            });
            return tried.future();
        })
        .then([this, lookup] {
            // The request can be moved out because this step runs once; a copy would duplicate the
            // whole address list.
            return call<zuel::api::GeoIPResponse>(std::move(*lookup), [](auto* async, auto... args) { async->GeoIP(args...); });
        })
        .future();
}

std::shared_ptr<ServerStream<zuel::api::SpeedTestResponse>>
CoreClient::speedTest(const zuel::api::SpeedTestRequest& request, QObject* context,
                      ServerStream<zuel::api::SpeedTestResponse>::Handlers handlers)
{
    using Stream = ServerStream<zuel::api::SpeedTestResponse>;
    auto stream = std::make_shared<Stream>(context, std::move(handlers));
    // The continuations hold the stream weakly: if the caller drops it before the client is ready,
    // no call is opened.
    std::weak_ptr<Stream> weak = stream;
    auto api = m_api;
    auto held = std::make_shared<zuel::api::SpeedTestRequest>(request);
    // No context object is given, so the step runs on the thread that settles the ready result, or
    // right here if it is already settled.
    m_ready.future()
        .then([weak, api, held] {
            if (auto s = weak.lock())
                s->open(
                    [&](grpc::ClientContext* callContext, grpc::ClientReadReactor<zuel::api::SpeedTestResponse>* reactor) {
                        // The stub takes the request by address, so held is also given to open()
                        // to keep it alive.
                        api->stub->async()->SpeedTest(callContext, held.get(), reactor);
                    },
                    held);
        })
        .onFailed([weak] {
            if (auto s = weak.lock())
                s->fail(std::current_exception());
        });
    return stream;
}

}  // namespace kaliro::core_control
