/*
 * Runs the development core inside the test process and calls it over gRPC on loopback, so the
 * tests see what a client would see. A test starts either the API server or a whole run, takes a
 * stub for it, and steers the answers through the core object: scripts, failures and holds are set
 * before the call they affect, counts are read after it. The later tests give a run a TUN device
 * name and then ask the kernel whether that interface exists. Two of them need root and skip
 * without it.
 */
#include "app/core_control/library/core_library_error.h"
#include "platform/core_library/tests/dev_core_fixture.h"
#include "tests/support/test_wait.h"

#include "zuel/clientgrpc.grpc.pb.h"
#include "zuel/config.pb.h"
#include "zuel/userlogger.pb.h"

#include <grpcpp/security/tls_certificate_verifier.h>
#include <grpcpp/security/tls_credentials_options.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <numeric>
#include <fcntl.h>
#include <net/if.h>
#include <thread>
#include <unistd.h>

using namespace kaliro::core_control;
using kaliro::devcore::testing::DevCoreTest;
using kaliro::devcore::testing::in;

namespace {

// TLS that accepts the server but presents no certificate of its own.
std::shared_ptr<grpc::ChannelCredentials> anonymousTls()
{
    // The client's own checks are switched off, so a failed call in the test points at the
    // server's demand for a client certificate and not at the client's distrust of the server.
    grpc::experimental::TlsChannelCredentialsOptions options;
    options.set_verify_server_certs(false);
    // Turning off the chain check is not enough: without a verifier set here, gRPC falls back to
    // one that compares host names.
    options.set_certificate_verifier(std::make_shared<grpc::experimental::NoOpCertificateVerifier>());
    options.set_check_call_host(false);
    return grpc::experimental::TlsCredentials(options);
}

}  // namespace

// The same certificate identifies the server and its client, so both extended usages must be
// present, and the signing bit lets it count as an issuer as well.
TEST_F(DevCoreTest, CertificateServesBothEnds)
{
    // The BIO reads straight from the certificate's string without a copy. It is needed just while
    // the PEM text is parsed; the X509 has its own data, so the BIO can be freed before the first
    // assertion.
    BIO* bio = BIO_new_mem_buf(certificate.certificate().data(), static_cast<int>(certificate.certificate().size()));
    X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    ASSERT_NE(cert, nullptr);
    // Each call returns a bit mask, from which one usage is picked. OpenSSL treats a certificate
    // without the extension as allowing every usage.
    EXPECT_TRUE(X509_get_key_usage(cert) & KU_DIGITAL_SIGNATURE);
    EXPECT_TRUE(X509_get_key_usage(cert) & KU_KEY_CERT_SIGN);
    EXPECT_TRUE(X509_get_extended_key_usage(cert) & XKU_SSL_SERVER);
    EXPECT_TRUE(X509_get_extended_key_usage(cert) & XKU_SSL_CLIENT);
    // Looks for the address among the certificate's IP entries. The result is 1 for a match, 0 for
    // none and negative for an error, so it is compared with 1 and not taken as a truth value.
    EXPECT_EQ(X509_check_ip_asc(cert, "127.0.0.1", 0), 1);
    X509_free(cert);
    // Fresh material every time.
    EXPECT_NE(generateTlsWith(api).key(), certificate.key());
}

// Four clients make the same call to one server and differ in their credentials alone.
TEST_F(DevCoreTest, ApiServerAcceptsOnlyItsClientCertificate)
{
    const int port = startApi();
    // Made by the same generator as the accepted certificate, so it differs in its key material
    // and not in its form. Its refusal shows that the server wants one particular certificate, not
    // just a well-formed one.
    const zuel::tls::Certificate stranger = generateTlsWith(api);
    struct Case {
        const char* name;
        std::shared_ptr<grpc::ChannelCredentials> credentials;
        bool accepted;
    };
    const Case cases[] = {
        {"no certificate", anonymousTls(), false},
        {"plain text", grpc::InsecureChannelCredentials(), false},
        {"another certificate", mutualTlsCredentials(stranger), false},
        {"the client certificate", mutualTlsCredentials(certificate), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A ClientContext serves a single call and cannot be reused, hence a new one for each
        // case.
        grpc::ClientContext context;
        // Bounds a connection attempt that would otherwise go on without an answer.
        context.set_deadline(in(10));
        zuel::api::Receipt receipt;
        EXPECT_EQ(apiStub(port, c.credentials)->UpdateElvoStatus(&context, zuel::api::UpdateElvoStatusRequest(), &receipt).ok(),
                  c.accepted);
    }
    // The count of 1 belongs to the last case. The three refused clients were stopped at the
    // connection and did not reach the method.
    EXPECT_EQ(core.callCount("Api.UpdateElvoStatus"), 1);
}

// On Linux, gRPC servers share ports by default through SO_REUSEPORT, so a second bind could
// succeed unnoticed. The refusal checked here has to be arranged when the server is set up.
TEST_F(DevCoreTest, APortInUseIsRefused)
{
    const int port = startApi();
    zuel::api::ApiServerConfig config;
    config.set_listenaddr("127.0.0.1:" + std::to_string(port));
    config.set_clientcert(certificate.certificate());
    try {
        startApiServer(api, QByteArray::fromStdString(config.SerializeAsString()));
        // Reached when the second start does not throw. An exception of another type is not caught
        // below and also fails the test.
        ADD_FAILURE() << "a second server bound the same port";
    } catch (const CoreLibraryError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("failed to listen on 127.0.0.1:%1").arg(port));
    }
}

// Without a script, HandlerUsable makes a real connection to the node's address. The test sends
// one request twice, first with a listener behind the port and then without.
TEST_F(DevCoreTest, ApiMethodsDoTheLeastRealWork)
{
    auto stub = apiStub(startApi(), mutualTlsCredentials(certificate));
    // No event loop accepts connections here, since the test's thread is blocked in the call. The
    // kernel completes the TCP handshake from the listen backlog, and that is enough for a connect
    // to succeed.
    QTcpServer node;
    ASSERT_TRUE(node.listen(QHostAddress::LocalHost, 0));

    zuel::api::HandlerUsableRequest usable;
    usable.mutable_handler()->mutable_outbound()->set_address("127.0.0.1");
    usable.mutable_handler()->mutable_outbound()->set_port(node.serverPort());
    zuel::api::HandlerUsableResponse reply;
    grpc::ClientContext c1;
    ASSERT_TRUE(stub->HandlerUsable(&c1, usable, &reply).ok());
    // A loopback connect takes far less than a millisecond, yet a usable node must still report a
    // positive ping.
    EXPECT_GT(reply.ping(), 0);
    EXPECT_EQ(reply.ip(), "127.0.0.1");

    node.close();  // nothing listens there any more
    grpc::ClientContext c2;
    // The same address and port are asked again; with the listener gone the connect is refused,
    // which comes back as UNAVAILABLE.
    const grpc::Status closed = stub->HandlerUsable(&c2, usable, &reply);
    EXPECT_EQ(closed.error_code(), grpc::StatusCode::UNAVAILABLE);

    // Code and message must both reach the client unchanged. The code differs from the UNAVAILABLE
    // that a real failure gave above, so the two cannot be confused.
    core.fail("Api.RttTest", "scripted", 1, static_cast<int>(grpc::StatusCode::RESOURCE_EXHAUSTED));
    grpc::ClientContext c4;
    zuel::api::RttTestResponse rtt;
    const grpc::Status scripted = stub->RttTest(&c4, zuel::api::RttTestRequest(), &rtt);
    EXPECT_EQ(scripted.error_code(), grpc::StatusCode::RESOURCE_EXHAUSTED);
    EXPECT_EQ(scripted.error_message(), "scripted");
}

// Each node's outcome is scripted by its first hop, its IP or its tag; what is not
// scripted does the method's own work.
TEST_F(DevCoreTest, ScriptedKeysAnswerPerNode)
{
    QTemporaryDir support;
    // The server is told this path before the file exists. The test creates the file later and the
    // same server then answers, so its presence must be looked up at the call and not at the
    // start.
    const QString geoip = support.filePath(QStringLiteral("geoip.dat"));
    auto stub = apiStub(startApi(geoip.toStdString()), mutualTlsCredentials(certificate));
    QTcpServer node;
    ASSERT_TRUE(node.listen(QHostAddress::LocalHost, 0));
    const auto handler = [&](const std::string& tag, const std::string& address) {
        zuel::HandlerConfig h;
        h.mutable_outbound()->set_tag(tag);
        h.mutable_outbound()->set_address(address);
        h.mutable_outbound()->set_port(node.serverPort());
        return h;
    };

    // A ping of 77 and an IP other than the one asked for make the scripted reply distinguishable
    // from a measured one. The script key for this method is the outbound address.
    zuel::api::HandlerUsableResponse scriptedUsable;
    scriptedUsable.set_ping(77);
    scriptedUsable.set_ip("127.0.0.9");
    core.scriptReply("Api.HandlerUsable", "127.0.0.2", scriptedUsable.SerializeAsString());
    core.scriptFailure("Api.HandlerUsable", "127.0.0.3", "node down");
    struct UsableCase {
        std::string address;
        grpc::StatusCode code;
        int ping;  // -1: measured
        std::string ip;
    };
    for (const UsableCase& c : {UsableCase{"127.0.0.2", grpc::StatusCode::OK, 77, "127.0.0.9"},
                                UsableCase{"127.0.0.3", grpc::StatusCode::UNAVAILABLE, 0, ""},
                                UsableCase{"127.0.0.1", grpc::StatusCode::OK, -1, "127.0.0.1"}}) {
        zuel::api::HandlerUsableRequest request;
        *request.mutable_handler() = handler("n", c.address);
        zuel::api::HandlerUsableResponse reply;
        grpc::ClientContext context;
        const grpc::Status status = stub->HandlerUsable(&context, request, &reply);
        EXPECT_EQ(status.error_code(), c.code) << c.address;
        // A measured ping varies from run to run, so it is only required to be positive. In the
        // failure case the reply was created fresh for this call and still holds 0 and an empty
        // IP.
        if (c.ping >= 0)
            EXPECT_EQ(reply.ping(), c.ping) << c.address;
        else
            EXPECT_GT(reply.ping(), 0) << c.address;
        EXPECT_EQ(reply.ip(), c.ip) << c.address;
    }

    // Unscripted, a result per handler in request order: 127.0.0.4 has nothing listening.
    zuel::api::SpeedTestResponse renamed;
    // A scripted result may carry another tag than the handler it answers, so the client sees x7
    // where the request said 3.
    renamed.set_tag("x7");
    renamed.set_down(5);
    // Speed test scripts are keyed by tag. Handler 3 gets a ready result, 4 gets none, and 6
    // breaks the stream, while 1, 2, 5 and 7 have no script.
    core.scriptReply("Api.SpeedTest", "3", renamed.SerializeAsString());
    core.scriptOmission("Api.SpeedTest", "4");
    core.scriptFailure("Api.SpeedTest", "6", "stream broke");
    zuel::api::SpeedTestRequest speed;
    *speed.add_handlers() = handler("1", "127.0.0.1");
    *speed.add_handlers() = handler("2", "127.0.0.4");
    *speed.add_handlers() = handler("3", "127.0.0.1");
    *speed.add_handlers() = handler("4", "127.0.0.1");
    *speed.add_handlers() = handler("5", "127.0.0.1");
    *speed.add_handlers() = handler("6", "127.0.0.1");
    *speed.add_handlers() = handler("7", "127.0.0.1");
    grpc::ClientContext speedContext;
    auto reader = stub->SpeedTest(&speedContext, speed);
    std::vector<std::pair<std::string, int>> results;
    // Read returns false both at a normal end and after an error; Finish then tells which it was.
    // Results sent before the break still arrive.
    for (zuel::api::SpeedTestResponse r; reader->Read(&r);)
        results.emplace_back(r.tag(), r.down());
    const grpc::Status speedStatus = reader->Finish();
    // Handler 1 is measured, 2 yields 0 because nothing listens, 3 arrives renamed, 4 is missing
    // and 5 shows that an omission does not end the stream. The failure at 6 does end it, so 7 is
    // not reported.
    EXPECT_EQ(results, (std::vector<std::pair<std::string, int>>{{"1", 1048576}, {"2", 0}, {"x7", 5}, {"5", 1048576}}));
    EXPECT_EQ(speedStatus.error_code(), grpc::StatusCode::UNAVAILABLE);
    EXPECT_EQ(speedStatus.error_message(), "stream broke");

    zuel::api::GeoIPRequest geo;
    zuel::api::GeoIPResponse countries;
    geo.add_ips("127.0.0.1");
    grpc::ClientContext noFileContext;
    EXPECT_EQ(stub->GeoIP(&noFileContext, geo, &countries).error_code(), grpc::StatusCode::FAILED_PRECONDITION)
        << "no geoip file yet";
    // Opening for writing and closing again leaves an empty file. That is enough to lift the
    // precondition, as the test then gets an answer without any geoip data.
    QFile file(geoip);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The request object is reused; without this its first address would be asked twice and shift
    // the answers.
    geo.clear_ips();
    // This script is the bare country text, not a serialized message as for the other methods.
    core.scriptReply("Api.GeoIP", "127.0.0.2", "JP");
    core.scriptOmission("Api.GeoIP", "127.0.0.4");
    for (const char* ip : {"127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"})
        geo.add_ips(ip);
    grpc::ClientContext geoContext;
    ASSERT_TRUE(stub->GeoIP(&geoContext, geo, &countries).ok());
    // Countries come without their IPs, so position alone links the two lists. Addresses 1 and 3
    // have no script and give empty text, 2 gives JP, and the omission at 4 cuts the list there,
    // since skipping it would credit the answer for 5 to 4.
    EXPECT_EQ(std::vector<std::string>(countries.countries().begin(), countries.countries().end()),
              (std::vector<std::string>{"", "JP", ""})) << "the reply ends before the omitted IP";

    // The server and its stub outlive the reset. This request got the scripted ping of 77 before
    // and now makes a real connection attempt.
    core.reset();
    grpc::ClientContext againContext;
    zuel::api::HandlerUsableRequest again;
    *again.mutable_handler() = handler("n", "127.0.0.2");
    zuel::api::HandlerUsableResponse againReply;
    EXPECT_EQ(stub->HandlerUsable(&againContext, again, &againReply).error_code(), grpc::StatusCode::UNAVAILABLE)
        << "a reset forgets the scripts: nothing listens on 127.0.0.2";
}

TEST_F(DevCoreTest, RunningCoreStreamsAndHolds)
{
    auto stub = startClientService();

    grpc::ClientContext streamContext;
    auto reader = stub->Communicate(&streamContext, zuel::clientgrpc::CommunicateRequest());
    // The emit call returns 0 as long as no stream took the event, so the loop below repeats
    // without delivering duplicates. It gives up after 200 waits of 20 ms, about 4 seconds.
    zuel::clientgrpc::CommunicateMessage event;
    event.mutable_handlerupdated()->set_id(42);
    // The stream opens asynchronously; emit until it is there.
    for (int i = 0; i < 200 && core.emitCommunicate(event.SerializeAsString()) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    zuel::clientgrpc::CommunicateMessage received;
    ASSERT_TRUE(reader->Read(&received));
    EXPECT_EQ(received.handlerupdated().id(), 42u);

    // A held call waits until released.
    core.hold("ClientService.ChangeSelector");
    // Written by the calling thread and read by the test's thread, hence atomic.
    std::atomic<bool> done{false};
    // The stub call blocks until the core answers, so it needs its own thread while this one
    // inspects and releases the hold.
    std::thread call([&] {
        grpc::ClientContext context;
        zuel::clientgrpc::ChangeSelectorResponse response;
        EXPECT_TRUE(stub->ChangeSelector(&context, zuel::clientgrpc::ChangeSelectorRequest(), &response).ok());
        done = true;
    });
    // Waiting for the call to be held comes before the check of done. Otherwise a false done could
    // just mean that the thread had not started its call.
    EXPECT_TRUE(kaliro::testenv::waitUntil([&] { return core.heldCalls("ClientService.ChangeSelector") == 1; },
                                           std::chrono::seconds(10)));
    // A call is counted when it arrives, not when it is answered.
    EXPECT_EQ(core.callCount("ClientService.ChangeSelector"), 1);
    EXPECT_FALSE(done);
    // The release must come before the join, which would otherwise wait for a call that nobody
    // lets go.
    core.release("ClientService.ChangeSelector");
    call.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(core.heldCalls("ClientService.ChangeSelector"), 0);

    // Stopping the core ends the stream.
    stopCore(runner);
    // Read blocks while the stream is open and returns false once the core has closed it.
    EXPECT_FALSE(reader->Read(&received));
    reader->Finish();
}

// A burst of records is written through gRPC's buffer and sent together: every record
// arrives, in order, and the last of the burst is not held back for a later write.
TEST_F(DevCoreTest, ABurstOfRecordsArrivesWholeAndInOrder)
{
    auto stub = startClientService();

    grpc::ClientContext streamContext;
    streamContext.set_deadline(in(20));  // a record held back would leave Read waiting until then
    auto reader = stub->UserLogStream(&streamContext, zuel::clientgrpc::UserLogStreamRequest());
    // The burst is the stream's first writes: a first write that held its headers would show.
    auto route = [](uint32_t sid) {
        zuel::userlogger::UserLogMessage record;
        record.mutable_routemessage()->set_sid(sid);
        record.mutable_routemessage()->set_dst("host-" + std::to_string(sid) + ".example.com:443");
        return record.SerializeAsString();
    };
    // Record 1 is repeated until a stream takes it, so it arrives once and counts as the start of
    // the burst.
    for (int i = 0; i < 200 && core.emitUserLog(route(1)) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    constexpr uint32_t kBurst = 3000;
    // Goes on from 2 because the loop above delivered 1. Each emit must report one receiver, the
    // stream opened by this test.
    for (uint32_t sid = 2; sid <= kBurst; ++sid)
        ASSERT_EQ(core.emitUserLog(route(sid)), 1);
    std::vector<uint32_t> sids;
    zuel::userlogger::UserLogMessage received;
    // The size is tested first: after 3000 records the stream stays open, and one more Read would
    // block until the deadline.
    while (sids.size() < kBurst && reader->Read(&received))
        sids.push_back(received.routemessage().sid());
    // Filled with 1 to 3000, so one comparison catches a lost, repeated or misplaced record.
    std::vector<uint32_t> expected(kBurst);
    std::iota(expected.begin(), expected.end(), 1u);
    EXPECT_EQ(sids, expected);

    // The run's end ends the stream.
    stopCore(runner);
    EXPECT_FALSE(reader->Read(&received));
    EXPECT_TRUE(reader->Finish().ok());
}

TEST_F(DevCoreTest, ARunWritesItsErrorsAndAtDebugItsCallsIntoTheConfiguredFiles)
{
    QTemporaryDir logs;
    const std::string errors = logs.filePath(QStringLiteral("tunnel.txt")).toStdString();
    const std::string debug = logs.filePath(QStringLiteral("debug.txt")).toStdString();
    // The port goes into the configuration and is also needed by the client, so it is picked
    // before the run starts.
    const int port = freeLoopbackPort();
    zuel::ElvoConfig config;
    config.mutable_grpc()->set_port(static_cast<uint32_t>(port));
    config.mutable_grpc()->set_clientcert(certificate.certificate());
    config.set_redirectstderr(errors);
    config.mutable_log()->set_loglevel(zuel::LogLevel::DEBUG);
    config.mutable_log()->set_filepath(debug);
    startCore(runner, QByteArray::fromStdString(config.SerializeAsString()), nullptr);
    auto stub = zuel::clientgrpc::ClientService::NewStub(createCoreChannel(QStringLiteral("127.0.0.1"), port, certificate));
    core.fail("ClientService.ChangeSelector", "no such selector", 1, 5);
    grpc::ClientContext context;
    zuel::clientgrpc::ChangeSelectorResponse response;
    EXPECT_FALSE(stub->ChangeSelector(&context, zuel::clientgrpc::ChangeSelectorRequest(), &response).ok());
    core.writeError("asked by the test");
    stopCore(runner);
    core.writeError("after the run");  // no run, no error output

    // A file that cannot be opened reads as empty text, so a log that was not written fails the
    // checks below.
    const auto read = [](const std::string& path) {
        QFile file(QString::fromStdString(path));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    // The newline after the last record would add an empty part; skipping it leaves one entry per
    // record. The two expected are the failed call and the message written during the run, and a
    // third would be the message written after the stop.
    const QStringList errorLines = read(errors).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(errorLines.size(), 2);
    // The comparison covers the end of the line, from the level on; what stands before it is left
    // open.
    EXPECT_TRUE(errorLines[0].endsWith(QStringLiteral(" ERR ClientService.ChangeSelector: no such selector")));
    EXPECT_TRUE(errorLines[1].endsWith(QStringLiteral(" ERR asked by the test")));
    // The call is logged as served although its scripted outcome was a failure. The newline in the
    // pattern makes sure that nothing follows the method's name.
    EXPECT_TRUE(read(debug).contains(QStringLiteral(" DEBUG served ClientService.ChangeSelector\n")));
}

namespace {

// Why this process cannot create TUN interfaces; empty when it can.
std::string whyNoTun()
{
    if (geteuid() != 0)
        return "creating a TUN interface needs root";
    // Being root does not suffice, since a container may lack the device node. Opening it creates
    // no interface, which would take a further ioctl, so this probe leaves nothing behind.
    const int fd = open("/dev/net/tun", O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return std::string("/dev/net/tun cannot be opened: ") + std::strerror(errno);
    close(fd);
    return {};
}

// ctest runs test processes in parallel and other tests may hold the default name:
// every name here carries this process's id (at most 13 characters).
std::string tunName(char tag)
{
    // With tag s and process id 4194304 the name is zuels-4194304: 4 + 1 + 1 + 7 = 13 characters,
    // within the 15 that Linux allows.
    return std::string("zuel") + tag + "-" + std::to_string(getpid());
}

bool interfaceExists(const std::string& name)
{
    // No interface has index 0, so 0 means that the name was not found. The lookup covers the
    // whole network namespace and so also sees an interface created by another process.
    return if_nametoindex(name.c_str()) != 0;
}

// Counts matches that do not overlap, as each search resumes behind the previous match: aa occurs
// twice in aaaa. The part must not be empty, or the search would not advance.
int occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Every call picks its own free port, so a run in this process and one in the service helper can
// exist side by side.
QByteArray tunRunConfig(const zuel::tls::Certificate& certificate, const std::string& deviceName)
{
    zuel::ElvoConfig config;
    config.mutable_grpc()->set_port(static_cast<uint32_t>(freeLoopbackPort()));
    config.mutable_grpc()->set_clientcert(certificate.certificate());
    config.mutable_tun()->mutable_device()->set_name(deviceName);
    return QByteArray::fromStdString(config.SerializeAsString());
}

// A service helper of this test's own: its state beside the test's files, never in the
// shared default directory where a helper left by a crashed run would be found.
class TestService {
public:
    // The variable is process-wide and has to be set before a helper is started. Keep the object
    // until the helper has stopped: its end clears the variable and then removes the directory
    // with the helper's state.
    TestService() { qputenv("KALIRO_CORE_SERVICE_DIR", m_dir.filePath(QStringLiteral("service")).toLocal8Bit()); }
    ~TestService() { qunsetenv("KALIRO_CORE_SERVICE_DIR"); }

    void start(CoreLibraryBindings& runner, const QByteArray& config)
    {
        const QString path = m_dir.filePath(QStringLiteral("config"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(config) != config.size())
            throw std::runtime_error("cannot write the service configuration");
        // The helper is given a path, not the bytes, so the contents must have left Qt's buffer
        // before it starts.
        file.close();
        startCoreService(runner, path);
    }

private:
    QTemporaryDir m_dir;
};

// Runs as an unprivileged user would, for the object's lifetime.
class Unprivileged {
public:
    Unprivileged() : m_wasRoot(geteuid() == 0)
    {
        // Changes the effective user and leaves the real one as root, which is what allows the
        // destructor to switch back. A process that was not root to begin with is left as it is.
        if (m_wasRoot && seteuid(65534) != 0)
            throw std::runtime_error(std::string("seteuid: ") + std::strerror(errno));
    }
    ~Unprivileged()
    {
        if (m_wasRoot && seteuid(0) != 0)
            std::abort();  // the rest of the process would run with the wrong user
    }

private:
    bool m_wasRoot;
};

}  // namespace

// Each case pairs a way to start a run with a way to end it. The interface must exist as soon as
// the start returns and be gone as soon as the end returns; neither check waits.
TEST_F(DevCoreTest, TunInterfaceLivesAsLongAsTheRun)
{
    if (const std::string why = whyNoTun(); !why.empty())
        GTEST_SKIP() << why;
    TestService service;
    struct Case {
        const char* name;
        char tag;
        std::function<void(const QByteArray&)> start;
        std::function<void()> end;
    };
    const Case cases[] = {
        {"stopped", 's', [&](const QByteArray& config) { startCore(runner, config, nullptr); }, [&] { stopCore(runner); }},
        {"ended on its own", 'e', [&](const QByteArray& config) { startCore(runner, config, nullptr); },
         [&] {
             // The run ends without a stop call, so the test waits for the status to change. Since
             // no further wait follows, the interface has to be gone by the time the status is no
             // longer running.
             core.exit("scripted end");
             EXPECT_TRUE(kaliro::testenv::waitUntil([&] { return readElvoStatus(runner) != QStringLiteral("running"); },
                                                    std::chrono::seconds(10)));
         }},
        // The helper loads this same library and starts the run through Start.
        {"service helper", 'h', [&](const QByteArray& config) { service.start(runner, config); },
         [&] { stopCoreService(runner); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = tunName(c.tag);
        // A name already in use would make the next check pass without the run having created
        // anything.
        ASSERT_FALSE(interfaceExists(name));
        c.start(tunRunConfig(certificate, name));
        EXPECT_TRUE(interfaceExists(name));
        c.end();
        EXPECT_FALSE(interfaceExists(name));
    }
}

TEST_F(DevCoreTest, RunGoesOnWhenItsTunInterfaceIsRefused)
{
    if (const std::string why = whyNoTun(); !why.empty())
        GTEST_SKIP() << why;
    // Another process holds this name, as a parallel test process may hold "zueltun".
    TestService service;
    // The helper's run creates this interface and keeps it through both cases, so the kernel
    // refuses the name to the run started in this process.
    const std::string held = tunName('b');
    service.start(runner, tunRunConfig(certificate, held));
    ASSERT_TRUE(interfaceExists(held));

    struct Case {
        const char* name;
        std::string device;
        bool heldElsewhere;
    };
    // For process id 1234 the long name is zuell-1234-much-too-long, 24 characters. Cut to the 15
    // allowed it would be zuell-1234-much, and the loop checks that no such interface appears.
    const Case cases[] = {
        {"name held by another process", held, true},
        {"name longer than an interface name", tunName('l') + "-much-too-long", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::testing::internal::CaptureStderr();
        EXPECT_NO_THROW(startCore(runner, tunRunConfig(certificate, c.device), nullptr));
        // The capture covers the start alone and ends before the assertions, so their own messages
        // are not swallowed.
        const std::string complaints = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(readElvoStatus(runner), QStringLiteral("running"));
        // One complaint is expected for each refused device: the refusal must be neither silent
        // nor repeated.
        EXPECT_EQ(occurrences(complaints, "cannot create the TUN device \"" + c.device + "\""), 1) << complaints;
        // A long name is never cut to one the guard would not look for.
        EXPECT_EQ(interfaceExists(c.device.substr(0, IFNAMSIZ - 1)), c.heldElsewhere);
        stopCore(runner);
        // The run never took or removed the other holder's interface.
        EXPECT_EQ(interfaceExists(c.device), c.heldElsewhere);
    }
    // Stopping the helper removes its interface, which shows that the name stayed in its hands all
    // along.
    stopCoreService(runner);
    EXPECT_FALSE(interfaceExists(held));
}

// Needs no skip: as root it drops its rights for the start, and as an ordinary user it already
// lacks them. Unlike a refused name, missing rights are not worth a complaint.
TEST_F(DevCoreTest, UnprivilegedRunHasNoTunInterfaceAndNoComplaint)
{
    const std::string name = tunName('u');
    ::testing::internal::CaptureStderr();
    {
        // The scope ends right after the start, so the checks and the fixture's clean-up run as
        // the original user again.
        Unprivileged user;
        EXPECT_NO_THROW(startCore(runner, tunRunConfig(certificate, name), nullptr));
    }
    const std::string complaints = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(readElvoStatus(runner), QStringLiteral("running"));
    EXPECT_FALSE(interfaceExists(name));
    EXPECT_EQ(occurrences(complaints, "TUN"), 0) << complaints;
}
