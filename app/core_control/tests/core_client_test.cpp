/*
 * Runs the API client, the client service connector and the server streams against the development
 * core over real loopback connections with mutual TLS. The core is steered by name: a test scripts
 * failures, holds a call, and reads how often a call came and what its last request was. The
 * fixture gives each test its own support directory and collects error reports and notifier
 * messages. Most work finishes on other threads, so the tests wait with get, failureOf or
 * waitUntil before they compare; failureOf gives an empty text on success. The stream tests emit
 * records from the running core and check their order, grouping and end.
 */
#include "app/core_control/api_client/client_service_connector.h"
#include "app/core_control/api_client/core_channel.h"
#include "app/core_control/library/core_library_bindings.h"
#include "app/core_control/api_client/core_client.h"
#include "app/core_control/library/generate_tls.h"
#include "app/core_control/api_client/grpc_error.h"
#include "app/core_control/paths/system_facts.h"
#include "app/base/app_directories.h"
#include "app/base/localization.h"
#include "app/base/recording_notifier.h"
#include "app/base/report_error.h"
#include "app/frame/tasks/long_task_messages.h"
#include "platform/core_library/testing/dev_core_handle.h"
#include "tests/support/manual_timer.h"
#include "tests/support/test_wait.h"

#include "zuel/config.pb.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QHostAddress>
#include <QThread>
#include <QTcpServer>
#include <QTemporaryDir>

#include <thread>

using namespace kaliro;
using namespace kaliro::core_control;
using namespace std::chrono_literals;
using kaliro::devcore::testing::DevCoreHandle;
using kaliro::testenv::failureOf;
using kaliro::testenv::get;
using kaliro::testenv::waitFor;
using kaliro::testenv::waitUntil;

namespace {

// Lets a test publish statuses by hand. The stream starts out as unknown, before anything has been
// published.
class StatusStream : public ElvoStatusSource {
public:
    StreamSubscription subscribeStatus(QObject* context, std::function<void(ElvoStatus)> onStatus) override
    {
        return stream.subscribe(context, std::move(onStatus));
    }
    ReplayStream<ElvoStatus> stream{ElvoStatus::unknown};
};

// Counts the downloads and finishes each at once, with failure when `error` is set. It writes no
// file, so after a successful download the geo data is still missing unless the test creates it.
class GeoDownload : public GeoDataDownloader {
public:
    bool hasDownloadSource() const override { return true; }
    Task<void> downloadAndProcessGeo() override
    {
        ++calls;
        // The error is copied into the task, so changing the member later affects the next
        // download and not this one.
        Task<void> task(QCoreApplication::instance(), [error = error](const TaskControl&) {
            if (error.isEmpty())
                return QtFuture::makeReadyFuture();
            return QtFuture::makeExceptionalFuture(std::make_exception_ptr(std::runtime_error(error.toStdString())));
        });
        task.start();
        return task;
    }
    int calls = 0;
    QString error;
};

class CoreClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        core.reset();
        setAppSupportDirectory(support.path());
        // The sink captures this fixture, so TearDown has to put the previous one back before the
        // fixture is destroyed.
        previousSink = setErrorReportSink([this](const QString& tag, const QString& error) { reports << tag + ": " + error; });
    }
    void TearDown() override
    {
        setErrorReportSink(previousSink);
        setCurrentLocalizations(std::nullopt);
        core.reset();
    }

    // Starts a run with fresh TLS material; returns a stub of its client service.
    std::unique_ptr<zuel::clientgrpc::ClientService::Stub> startClientService(CoreLibraryBindings& runner)
    {
        // One material serves both ends: its certificate goes into the configuration of the run,
        // and the channel is opened with the whole of it.
        const zuel::tls::Certificate material = get(generateTls());
        const int port = freeLoopbackPort();
        zuel::ElvoConfig config;
        config.mutable_grpc()->set_port(static_cast<uint32_t>(port));
        config.mutable_grpc()->set_clientcert(material.certificate());
        startCore(runner, QByteArray::fromStdString(config.SerializeAsString()), nullptr);
        return zuel::clientgrpc::ClientService::NewStub(createCoreChannel(QStringLiteral("127.0.0.1"), port, material));
    }

    DevCoreHandle core;
    QTemporaryDir support;
    RecordingNotifier notifier;
    frame::LongTaskMessages taskMessages{longTasks()};
    QStringList reports;
    ErrorReportSink previousSink;
};

}  // namespace

// A failed start has to settle three kinds of caller with the same text: the start itself, a
// request that was already waiting for it, and a request made afterwards. None of the requests may
// reach the core.
TEST_F(CoreClientTest, FiveFailedPortsFailTheStartAndEveryLaterCall)
{
    // The expected text below is the English one, so the language is fixed first.
    setCurrentLocalizations(AppLocalizations{Language::english});
    // Without a count the script stays in force, so all five attempts fail.
    core.fail("StartApiServer", "address already in use");
    CoreClient client;
    auto pending = client.rttTest(zuel::api::RttTestRequest());  // waits for ready
    const QString expected = QStringLiteral("zuelapi client start failed, no available port found in 5 attempts");
    EXPECT_EQ(failureOf(client.start()), expected);
    EXPECT_EQ(core.callCount("StartApiServer"), 5);
    EXPECT_EQ(reports, QStringList{QStringLiteral("zuelapi client init error: ") + expected});
    EXPECT_EQ(failureOf(pending), expected);
    EXPECT_EQ(failureOf(client.rttTest(zuel::api::RttTestRequest())), expected);
    EXPECT_EQ(core.callCount("Api.RttTest"), 0);
}

TEST_F(CoreClientTest, AStartWithoutTlsMaterialMakesNoAttempt)
{
    core.fail("GenerateTls", "no entropy");
    CoreClient client;
    EXPECT_EQ(failureOf(client.start()), QStringLiteral("no entropy"));
    EXPECT_EQ(core.callCount("StartApiServer"), 0);  // no TLS material: no attempt at all
    EXPECT_EQ(reports.size(), 1);
}

// The core holds StartApiServer until it is released. If start made that call on this thread, the
// test would stay stuck in client.start() and never get to the release.
TEST_F(CoreClientTest, StartLeavesTheCallingThreadFreeWhileTheServerStarts)
{
    core.hold("StartApiServer");
    CoreClient client;
    auto started = client.start();  // returns although StartApiServer is held
    // Once the call has been counted the core has been reached, so the two futures checked next
    // are pending because of the held call and not because nothing has begun.
    ASSERT_TRUE(waitUntil([&] { return core.callCount("StartApiServer") == 1; }));
    EXPECT_FALSE(started.isFinished());
    EXPECT_FALSE(client.ready().isFinished());
    core.release("StartApiServer");
    EXPECT_EQ(failureOf(started), QString());
    EXPECT_EQ(failureOf(client.ready()), QString());
}

TEST_F(CoreClientTest, StartsOnAFreePortAndTalksMutualTls)
{
    core.fail("StartApiServer", "address already in use", 2);  // two ports lost to a race
    CoreClient client;
    ASSERT_EQ(failureOf(client.start()), QString());
    // Two scripted failures and the attempt that succeeded make three.
    EXPECT_EQ(core.callCount("StartApiServer"), 3);

    zuel::api::ApiServerConfig config;
    // The last request belongs to the third attempt, so this is the configuration the server
    // really started with.
    ASSERT_TRUE(config.ParseFromString(core.lastRequest("StartApiServer")));
    EXPECT_TRUE(QString::fromStdString(config.listenaddr()).startsWith(QStringLiteral("127.0.0.1:")));
    EXPECT_EQ(config.tunname(), "zueltun");
    EXPECT_EQ(config.loglevel(), 3u);
    EXPECT_EQ(QString::fromStdString(config.dbpath()), support.filePath(QStringLiteral("zuel_database.sqlite")));
    EXPECT_EQ(QString::fromStdString(config.geoippath()), support.filePath(QStringLiteral("geoip.dat")));
    EXPECT_NE(config.clientcert().find("BEGIN CERTIFICATE"), std::string::npos);
    EXPECT_FALSE(config.lastupdatetime() || config.interval() || config.bindtodefaultnic());

    // Something has to listen for the round trip to be measured. Port 0 lets the system choose a
    // free one.
    QTcpServer target;
    ASSERT_TRUE(target.listen(QHostAddress::LocalHost, 0));
    zuel::api::RttTestRequest rtt;
    rtt.set_addr("127.0.0.1");
    rtt.set_port(target.serverPort());
    auto ping = client.rttTest(rtt);
    ASSERT_TRUE(waitFor(ping));
    EXPECT_GE(ping.result(), 1);
    EXPECT_EQ(core.callCount("Api.RttTest"), 1);

    // The text goes to the core as it stands; a line that is no node comes back as failed.
    const zuel::api::DecodeResponse decoded = get(client.decode(QStringLiteral("vless://x")));
    EXPECT_EQ(decoded.handlers_size(), 0);
    EXPECT_EQ(std::vector<std::string>(decoded.failednodes().begin(), decoded.failednodes().end()), std::vector<std::string>{"vless://x"});
    zuel::api::DecodeRequest sent;
    ASSERT_TRUE(sent.ParseFromString(core.lastRequest("Api.Decode")));
    EXPECT_EQ(sent.data(), "vless://x");
}

// A paste past gRPC's default message size (4 MiB) comes back whole: every link a
// node, in order, none lost to the channel.
TEST_F(CoreClientTest, DecodesAPasteOfMoreThanFourMebibytes)
{
    CoreClient client;
    ASSERT_EQ(failureOf(client.start()), QString());
    // The long path makes a line about 170 bytes, so some thirty thousand links are enough to pass
    // 5 MiB.
    const std::string path(120, 'p');
    QString paste;
    int links = 0;
    // The text is plain ASCII, so its size in characters is also its size in bytes: more than
    // 5,242,880 against a default limit of 4,194,304.
    while (paste.size() <= 5 * 1024 * 1024) {
        paste += QStringLiteral("trojan://pw@127.0.0.3:443?type=ws&path=/%1#node-%2\n").arg(QLatin1String(path.c_str())).arg(links);
        ++links;
    }
    const zuel::api::DecodeResponse decoded = get(client.decode(paste));
    ASSERT_EQ(decoded.handlers_size(), links);
    EXPECT_EQ(decoded.failednodes_size(), 0);
    // The first and last tags together with the count show that the answers to the parts were
    // joined in the order of the paste.
    EXPECT_EQ(decoded.handlers(0).tag(), "node-0");
    EXPECT_EQ(decoded.handlers(links - 1).tag(), "node-" + std::to_string(links - 1));
    EXPECT_GT(core.callCount("Api.Decode"), 1) << "a paste this long goes in parts";
}

TEST_F(CoreClientTest, PassesOnConnectedAndDisconnectedOnce)
{
    StatusStream status;
    CoreClient client(&status);
    ASSERT_EQ(failureOf(client.start()), QString());
    // Four updates make two calls: the first connected, and disconnected. The repeated connected
    // and connecting in between are not passed on, and neither is the unknown the stream starts
    // with.
    for (ElvoStatus s : {ElvoStatus::connected, ElvoStatus::connected, ElvoStatus::connecting, ElvoStatus::disconnected})
        status.stream.publish(s);
    ASSERT_TRUE(waitUntil([&] { return core.callCount("Api.UpdateElvoStatus") == 2; }));
    // The wait above ends as soon as the count is 2. Running the remaining events gives a surplus
    // call the chance to show before the count is checked again.
    testenv::drainEvents();
    EXPECT_EQ(core.callCount("Api.UpdateElvoStatus"), 2);
    zuel::api::UpdateElvoStatusRequest last;
    ASSERT_TRUE(last.ParseFromString(core.lastRequest("Api.UpdateElvoStatus")));
    // The last call carries the disconnected state, so the order was kept as well.
    EXPECT_FALSE(last.on());
}

// Three rounds with the same request: the download fails, the download succeeds without leaving a
// file, and the file is there. The first two end with the core's own error about the missing file,
// which shows that the request is sent whatever becomes of the download.
TEST_F(CoreClientTest, GeoIPFetchesMissingGeoDataFirst)
{
    GeoDownload geo;
    CoreClient client(nullptr, &geo);
    ASSERT_EQ(failureOf(client.start()), QString());
    zuel::api::GeoIPRequest request;
    request.add_ips("127.0.0.1");
    const QString noFile = QStringLiteral("no geoip file at \"%1\"").arg(support.filePath(QStringLiteral("geoip.dat")));

    geo.error = QStringLiteral("no route");
    EXPECT_EQ(failureOf(client.geoIP(request)), noFile);  // still asked after the failure
    EXPECT_EQ(geo.calls, 1);
    EXPECT_EQ(notifier.barTexts(),
              (QStringList{QStringLiteral("Downloading needed geo files..."), QStringLiteral("Failed to download GeoData: no route")}));
    EXPECT_TRUE(notifier.bars().front().hidden) << "the progress message goes when the download fails";
    EXPECT_EQ(core.callCount("Api.GeoIP"), 1);

    // This download succeeds but creates nothing, so the core's answer stays the same. It adds one
    // progress message to the two from the first round, which makes three.
    geo.error.clear();
    EXPECT_EQ(failureOf(client.geoIP(request)), noFile);
    ASSERT_EQ(notifier.bars().size(), 3u);
    EXPECT_TRUE(notifier.bars().back().hidden);  // taken down once the download succeeded

    // An empty file is enough here: it is there, so no further download is made and no message is
    // added. The counts below therefore stay at 2 downloads and 3 messages.
    QFile file(support.filePath(QStringLiteral("geoip.dat")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const zuel::api::GeoIPResponse countries = get(client.geoIP(request));
    EXPECT_EQ(countries.countries_size(), 1);
    EXPECT_EQ(geo.calls, 2);
    EXPECT_EQ(notifier.bars().size(), 3u);
}

TEST_F(CoreClientTest, ApiServerRefusesOtherCertificates)
{
    CoreClient client;
    ASSERT_EQ(failureOf(client.start()), QString());
    zuel::api::ApiServerConfig config;
    // The port was chosen inside the client, so it is read back from the configuration the server
    // was started with.
    ASSERT_TRUE(config.ParseFromString(core.lastRequest("StartApiServer")));
    const QString address = QString::fromStdString(config.listenaddr());
    const int port = address.section(QLatin1Char(':'), 1).toInt();

    // Fresh material of our own: a valid certificate, but not the one the server was given.
    auto other = generateTls();
    ASSERT_TRUE(waitFor(other));
    auto stub = zuel::api::Api::NewStub(
        grpc::CreateCustomChannel("127.0.0.1:" + std::to_string(port), mutualTlsCredentials(other.result()), coreChannelArguments()));
    grpc::ClientContext context;
    // The call below blocks this thread; the deadline ends it if the refused connection gives no
    // answer.
    context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
    zuel::api::Receipt receipt;
    EXPECT_FALSE(stub->UpdateElvoStatus(&context, zuel::api::UpdateElvoStatusRequest(), &receipt).ok());
    // The count shows that the refusal came before the call was handled, not from the handler
    // itself.
    EXPECT_EQ(core.callCount("Api.UpdateElvoStatus"), 0);
}

// One connection is shared by the requests of a run, and reset makes the next request create a new
// one. A failed creation is not kept, so each request after it asks for the target again.
TEST_F(CoreClientTest, ClientServiceConnectionPerRun)
{
    std::optional<ClientServiceTarget> target;
    int asked = 0;
    // Reads `target` by reference, so the connector sees the value of the moment it asks. Filling
    // `target` further down is enough for the next request to succeed.
    ClientServiceConnector connector([&] {
        ++asked;
        return target;
    });
    // No TLS material in this run yet: shown, logged, and tried again at the next request.
    EXPECT_EQ(failureOf(connector.connection()), QStringLiteral("certificate not found"));
    EXPECT_EQ(failureOf(connector.connection()), QStringLiteral("certificate not found"));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(notifier.barTexts(), (QStringList{QStringLiteral("certificate not found"), QStringLiteral("certificate not found")}));

    auto material = generateTls();
    ASSERT_TRUE(waitFor(material));
    target = ClientServiceTarget{material.result(), QStringLiteral("127.0.0.1"), freeLoopbackPort()};
    zuel::ElvoConfig config;
    config.mutable_grpc()->set_port(static_cast<uint32_t>(target->port));
    config.mutable_grpc()->set_clientcert(material.result().certificate());
    CoreLibraryBindings runner(core.resolver());
    startCore(runner, QByteArray::fromStdString(config.SerializeAsString()), nullptr);

    auto a = connector.connection();
    auto b = connector.connection();
    ASSERT_TRUE(waitFor(a) && waitFor(b));
    EXPECT_EQ(asked, 3);  // one creation for both requests
    // The same object, not merely an equal one, comes back to both callers. The count of 3 is the
    // two failed requests plus this creation.
    EXPECT_EQ(a.result().get(), b.result().get());

    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    zuel::clientgrpc::RttTestRequest rtt;
    rtt.set_addr("127.0.0.1");
    rtt.set_port(probe.serverPort());
    // The lambda only names the remote call; the connector supplies the arguments and completes
    // the future.
    auto ping = connector.call<zuel::clientgrpc::RttTestResponse>(rtt, [](auto* async, auto... args) { async->RttTest(args...); });
    ASSERT_TRUE(waitFor(ping));
    EXPECT_GE(ping.result().ping(), 1u);

    connector.reset();
    auto next = connector.connection();
    ASSERT_TRUE(waitFor(next));
    // Comparing addresses is sound because `a` still holds the first connection, so its memory
    // cannot have been reused for the new one.
    EXPECT_NE(next.result().get(), a.result().get());
    stopCore(runner);
}

// Covers three streams in turn: one opened before the client is ready, one that reads until the
// core stops, and one that cancels itself from its own handler. The last two listen to the same
// core, so a record emitted later reaches both.
TEST_F(CoreClientTest, ServerStreamsDeliverOnTheContextThread)
{
    QObject context;
    CoreClient client;
    // Opened before the client is ready: it waits, then fails with the server's answer.
    core.fail("Api.SpeedTest", "no speed test now", 1, static_cast<int>(grpc::StatusCode::UNAVAILABLE));
    // Empty until the stream reports its error, so the wait below can tell that the handler has
    // run.
    std::optional<QString> speedError;
    auto speed = client.speedTest(zuel::api::SpeedTestRequest(), &context,
                                  {.onMessage = {},
                                   .onError =
                                       [&](const std::exception_ptr& e) {
                                           try {
                                               std::rethrow_exception(e);
                                           } catch (const std::exception& error) {
                                               speedError = QString::fromStdString(error.what());
                                           }
                                       },
                                   .onDone = {}});
    ASSERT_EQ(failureOf(client.start()), QString());
    ASSERT_TRUE(waitUntil([&] { return speedError.has_value(); }));
    EXPECT_EQ(*speedError, QStringLiteral("no speed test now"));

    // The running core's event stream: records in order, then its end when the core stops.
    CoreLibraryBindings runner(core.resolver());
    auto stub = startClientService(runner);

    std::vector<uint32_t> ids;
    // Set by onError and onDone alike, since the test asks only that the stream ends when the core
    // stops.
    bool ended = false;
    const auto thread = QThread::currentThread();
    // Stays false once a single record has come on another thread, so one check at the end covers
    // them all.
    bool onContextThread = true;
    ServerStream<zuel::clientgrpc::CommunicateMessage> events(&context, {.onMessage =
                                                                             [&](const zuel::clientgrpc::CommunicateMessage& m) {
                                                                                 onContextThread =
                                                                                     onContextThread && QThread::currentThread() == thread;
                                                                                 ids.push_back(m.handlerupdated().id());
                                                                             },
                                                                         .onError = [&](const std::exception_ptr&) { ended = true; },
                                                                         .onDone = [&] { ended = true; }});
    zuel::clientgrpc::CommunicateRequest request;
    events.open([&](grpc::ClientContext* context, grpc::ClientReadReactor<zuel::clientgrpc::CommunicateMessage>* reactor) {
        stub->async()->Communicate(context, &request, reactor);
    });
    ASSERT_TRUE(waitUntil([&] { return core.callCount("ClientService.Communicate") == 1; }));
    for (uint32_t id : {1u, 2u, 3u}) {
        zuel::clientgrpc::CommunicateMessage m;
        m.mutable_handlerupdated()->set_id(id);
        // emitCommunicate returns how many streams it reached. A counted call may not be ready to
        // receive yet, so the record is emitted again until one stream got it. A try that returned
        // 0 reached nobody, so no id appears twice.
        ASSERT_TRUE(waitUntil([&] { return core.emitCommunicate(m.SerializeAsString()) == 1; }));
    }
    ASSERT_TRUE(waitUntil([&] { return ids.size() == 3; }));
    EXPECT_EQ(ids, (std::vector<uint32_t>{1, 2, 3}));

    // Records that arrive while the thread is busy come in one delivery; a handler that
    // cancels its stream in the middle of one gets none of the rest.
    std::vector<uint32_t> cutIds;
    // The handler needs the stream before the stream is constructed, so it goes through a pointer
    // that is set before the stream is opened.
    ServerStream<zuel::clientgrpc::CommunicateMessage>* self = nullptr;
    ServerStream<zuel::clientgrpc::CommunicateMessage> cut(&context, {.onMessage =
                                                                          [&](const zuel::clientgrpc::CommunicateMessage& m) {
                                                                              cutIds.push_back(m.handlerupdated().id());
                                                                              if (m.handlerupdated().id() == 5)
                                                                                  self->cancel();
                                                                          },
                                                                      .onError = {},
                                                                      .onDone = {}});
    self = &cut;
    cut.open([&](grpc::ClientContext* context, grpc::ClientReadReactor<zuel::clientgrpc::CommunicateMessage>* reactor) {
        stub->async()->Communicate(context, &request, reactor);
    });
    ASSERT_TRUE(waitUntil([&] { return core.callCount("ClientService.Communicate") == 2; }));
    // An empty message reads as id 0 and serves as a probe. It is repeated until both streams are
    // reached, and each try that reached only the first leaves another 0 in `ids`. The second
    // stream gets just the probe of the final try.
    ASSERT_TRUE(waitUntil([&] { return core.emitCommunicate(zuel::clientgrpc::CommunicateMessage().SerializeAsString()) == 2; }));
    // The probe has to be delivered before the burst starts, so that it is not part of the
    // delivery that is cut short.
    ASSERT_TRUE(waitUntil([&] { return cutIds.size() == 1; }));
    for (uint32_t id : {4u, 5u, 6u, 7u}) {
        zuel::clientgrpc::CommunicateMessage m;
        m.mutable_handlerupdated()->set_id(id);
        ASSERT_EQ(core.emitCommunicate(m.SerializeAsString()), 2);
    }
    // Sleeping keeps this thread from running events, so 4 to 7 pile up instead of being handed
    // over one at a time.
    std::this_thread::sleep_for(300ms);  // the records wait for this thread together
    ASSERT_TRUE(waitUntil([&] { return ids.back() == 7; }));
    std::erase(ids, 0u);  // the records that found the second stream not open yet
    EXPECT_EQ(ids, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7}));
    // The probe, then 4 and 5. The cancel made while 5 was handled holds back 6 and 7, although
    // they had already arrived.
    EXPECT_EQ(cutIds, (std::vector<uint32_t>{0, 4, 5}));
    EXPECT_TRUE(onContextThread);
    stopCore(runner);
    EXPECT_TRUE(waitUntil([&] { return ended; }));
}

// A paced stream wakes its thread once for all that arrives within a tick and hands it
// over in one call, in order; what waits at the end comes before the end; a cancelled
// stream gets nothing more, not even from a tick that was running.
TEST_F(CoreClientTest, APacedStreamHandsOverATicksRecordsTogether)
{
    using Message = zuel::clientgrpc::CommunicateMessage;
    CoreLibraryBindings runner(core.resolver());
    auto stub = startClientService(runner);

    // Each delivery as the ids it held ("1 2 3"; the probes, id 0, left out), then the end.
    auto recordInto = [](QStringList& seen) {
        // Deliveries and the end go into one list, so their order can be compared. A batch of
        // probes alone adds nothing, since the number of probes differs from run to run.
        return BatchedStreamHandlers<Message>{
            .onMessages =
                [&seen](QList<Message> batch) {
                    QStringList ids;
                    for (const Message& m : batch)
                        if (m.handlerupdated().id() != 0)
                            ids << QString::number(m.handlerupdated().id());
                    if (!ids.isEmpty())
                        seen << ids.join(QLatin1Char(' '));
                },
            .onError = [&seen](const std::exception_ptr&) { seen << QStringLiteral("end"); },
            .onDone = [&seen] { seen << QStringLiteral("end"); },
        };
    };
    QObject context;
    // Each stream has a timer of its own, so one tick can be fired while the other is still
    // waiting.
    testenv::ManualTimer keptTick;
    testenv::ManualTimer cancelledTick;
    QStringList kept;
    QStringList cancelled;
    ServerStream<Message> keptStream(&context, recordInto(kept), StreamPace{keptTick, 16ms});
    ServerStream<Message> cancelledStream(&context, recordInto(cancelled), StreamPace{cancelledTick, 16ms});
    zuel::clientgrpc::CommunicateRequest request;
    for (ServerStream<Message>* stream : {&keptStream, &cancelledStream})
        stream->open([&](grpc::ClientContext* call, grpc::ClientReadReactor<Message>* reactor) {
            stub->async()->Communicate(call, &request, reactor);
        });
    // Repeated until both streams are open. The probes also start the first tick of each stream,
    // which is what the next line waits for.
    ASSERT_TRUE(waitUntil([&] { return core.emitCommunicate(Message().SerializeAsString()) == 2; }));
    ASSERT_TRUE(waitUntil([&] { return keptTick.record().active && cancelledTick.record().active; }));
    auto emitIds = [&](std::initializer_list<uint32_t> ids) {
        for (uint32_t id : ids) {
            Message m;
            m.mutable_handlerupdated()->set_id(id);
            core.emitCommunicate(m.SerializeAsString());
        }
        // Arrival happens on other threads and cannot be observed from here while the tick is
        // pending, so a pause gives the records time. The events run afterwards let the stream do
        // its part on this thread.
        std::this_thread::sleep_for(300ms);  // the records arrive and wait for the tick
        testenv::drainEvents();
    };

    emitIds({1, 2, 3});
    EXPECT_TRUE(kept.isEmpty()) << "nothing is handed over before the tick";
    // The one start was made by the probe; 1, 2 and 3 joined the tick that was already running.
    EXPECT_EQ(keptTick.record().starts, (std::vector<std::chrono::milliseconds>{16ms})) << "one wake-up for the tick";
    keptTick.fire();
    EXPECT_EQ(kept, QStringList{QStringLiteral("1 2 3")});
    // Cancelled while 1, 2 and 3 were waiting and its tick was still to come. Firing that tick
    // afterwards must hand over nothing.
    cancelledStream.cancel();
    cancelledTick.fire();

    emitIds({4, 5});
    // After the first tick has fired, new records start a second one.
    ASSERT_EQ(keptTick.record().starts.size(), 2u);
    // The second tick is not fired. Stopping the core ends the stream, and the end brings out the
    // waiting 4 and 5 first, which gives three entries: \"1 2 3\", \"4 5\" and \"end\".
    stopCore(runner);
    ASSERT_TRUE(waitUntil([&] { return kept.size() == 3; }));
    EXPECT_EQ(kept, (QStringList{QStringLiteral("1 2 3"), QStringLiteral("4 5"), QStringLiteral("end")}));
    // The end also stops the pending tick, so no wake-up is left for a finished stream.
    EXPECT_FALSE(keptTick.record().active);
    EXPECT_TRUE(cancelled.isEmpty());
}
