// The server calls through the core client to the development core in this process:
// what reaches the core is what the views' calls send, over the real channel.
#include "app/core_control/api_client/core_client.h"
#include "app/servers/core_client_server_api.h"
#include "app/servers/tests/servers_fixture.h"
#include "platform/core_library/testing/dev_core_handle.h"

#include <gmock/gmock.h>

namespace kaliro::servers::testing {
namespace {

using store::AuthMethod;

class ServerCallsCoreTest : public ::testing::Test {
public:
    void SetUp() override
    {
        core.reset();
        client.start();
        ASSERT_TRUE(testenv::waitFor(client.ready()));
    }
    void TearDown() override
    {
        stream.reset();
        core.reset();
    }

    // Opens the monitor stream (kept in `stream`); finishes with its first sample, or
    // fails as the stream did.
    QFuture<void> firstSample(const store::SshServer& server)
    {
        Completer<void> first;
        auto settled = std::make_shared<bool>(false);
        const auto settle = [first, settled](const std::exception_ptr& error) {
            if (std::exchange(*settled, true))
                return;
            if (error)
                first.fail(error);
            else
                first.succeed();
        };
        stream = calls.monitorServer(
            server, &context,
            {[settle](const zuel::api::MonitorServerResponse& sample) {
                 settle(sample.totalmemory() > 0 && sample.usedmemory() <= sample.totalmemory() && sample.cpu() <= 100
                            ? std::exception_ptr()
                            : std::make_exception_ptr(Error(QStringLiteral("not this machine's readings"))));
             },
             settle, [settle] { settle(std::make_exception_ptr(Error(QStringLiteral("the stream ended without a sample")))); }});
        return first.future();
    }

    devcore::testing::DevCoreHandle core;
    core_control::CoreClient client;
    CoreClientServerApi api{client};
    FlakySecretStore secrets;
    RecordingApproval approval;
    ServerCalls calls{api, secrets, &approval};
    QObject context;
    std::unique_ptr<MonitorStreamHandle> stream;
};

// Each call with a known, an unknown (accepted or declined) and a wrong host key: the
// login the core receives, the host-key question and what is recorded.
TEST_F(ServerCallsCoreTest, EachCallLogsInWithTheAcceptedHostKeyOnly)
{
    const std::string xray = R"({"inbounds":[{"port":443}]})";
    struct Call {
        const char* name;
        const char* method;  // as the core records it
        std::function<QFuture<void>(ServerCallsCoreTest&, const store::SshServer&)> run;
        // Reads the recorded request: its SSH configuration; checks the rest.
        std::function<zuel::api::ServerSshConfig(const std::string&)> recorded;
    };
    const auto actionCall = [](const char* name, QFuture<void> (ServerCalls::*run)(const store::SshServer&),
                               zuel::api::ServerAction action) {
        return Call{name, "Api.ServerAction", [run](ServerCallsCoreTest& t, const store::SshServer& s) { return (t.calls.*run)(s); },
                    [action](const std::string& bytes) {
                        zuel::api::ServerActionRequest r;
                        EXPECT_TRUE(r.ParseFromString(bytes));
                        EXPECT_EQ(r.action(), action);
                        return r.sshconfig();
                    }};
    };
    const Call callsMade[] = {
        {"monitor", "Api.MonitorServer", [](ServerCallsCoreTest& t, const store::SshServer& s) { return t.firstSample(s); },
         [](const std::string& bytes) {
             zuel::api::MonitorServerRequest r;
             EXPECT_TRUE(r.ParseFromString(bytes));
             EXPECT_EQ(r.interval(), 5u);
             return r.sshconfig();
         }},
        actionCall("restart", &ServerCalls::restartServer, zuel::api::ACTION_RESTART),
        actionCall("shut down", &ServerCalls::shutdownServer, zuel::api::ACTION_SHUTDOWN),
        {"deploy", "Api.Deploy",
         [xray](ServerCallsCoreTest& t, const store::SshServer& s) {
             return t.calls.deploy(s, QByteArray::fromStdString(xray), QByteArray("listen: :443\n"),
                                   {{QStringLiteral("/etc/hysteria/cert.pem"), QByteArray("CERT")}});
         },
         [xray](const std::string& bytes) {
             zuel::api::DeployRequest r;
             EXPECT_TRUE(r.ParseFromString(bytes));
             EXPECT_EQ(r.xrayconfig(), xray);
             EXPECT_EQ(r.hysteriaconfig(), "listen: :443\n");
             EXPECT_EQ(r.files().at("/etc/hysteria/cert.pem"), "CERT");
             return r.sshconfig();
         }},
    };
    enum class HostKey { known, accepted, declined, wrong };
    struct Login {
        const char* name;
        HostKey host;
        std::string failure;  // a part of the call's error; empty: it succeeds
    };
    const Login logins[] = {
        {"the stored key", HostKey::known, ""},
        {"a new key the user accepts", HostKey::accepted, ""},
        {"a new key the user declines", HostKey::declined, "Host key not accepted"},
        {"a stored key that is not the server's", HostKey::wrong, "knownhosts: key mismatch"},
    };

    const store::SshServer server = serverRow(AuthMethod::sshKey);
    const std::string address = server.address.toStdString();
    zuel::api::GetServerPublicKeyRequest probe;
    probe.mutable_sshconfig()->set_address(address);
    const std::string serversKey = get(api.getServerPublicKey(probe)).publickey();
    ASSERT_FALSE(serversKey.empty());

    for (const Call& call : callsMade) {
        for (const Login& login : logins) {
            SCOPED_TRACE(std::string(call.name) + ", " + login.name);
            core.reset();
            approval.questions.clear();
            approval.accept = login.host != HostKey::declined;
            ServerAuthSecret secret;
            secret.port = 2222;
            secret.user = QStringLiteral("deployer");
            secret.password = QStringLiteral("sudo secret");
            secret.sshKey = QStringLiteral("-----BEGIN OPENSSH PRIVATE KEY-----");
            secret.passphrase = QStringLiteral("key secret");
            if (login.host == HostKey::known)
                secret.pubKey = QString::fromLatin1(QByteArray::fromStdString(serversKey).toBase64());
            else if (login.host == HostKey::wrong)
                secret.pubKey = QString::fromLatin1(QByteArray("another server's key").toBase64());
            secrets.put(server.storageKey, QString::fromUtf8(serverAuthSecretJson(secret)));

            const QString failure = failureOf(call.run(*this, server));
            stream.reset();
            if (login.failure.empty())
                EXPECT_EQ(failure, QString());
            else
                EXPECT_THAT(failure.toStdString(), ::testing::HasSubstr(login.failure));

            const bool asked = login.host == HostKey::accepted || login.host == HostKey::declined;
            EXPECT_EQ(core.callCount("Api.GetServerPublicKey"), asked ? 1 : 0);
            EXPECT_EQ(approval.questions,
                      asked ? QStringList{server.address + QLatin1Char(' ') + hostKeyFingerprint(QByteArray::fromStdString(serversKey))}
                            : QStringList());
            if (asked) {
                zuel::api::GetServerPublicKeyRequest keyRequest;
                ASSERT_TRUE(keyRequest.ParseFromString(core.lastRequest("Api.GetServerPublicKey")));
                zuel::api::ServerSshConfig onlyWho;
                onlyWho.set_address(address);
                onlyWho.set_port(2222);
                onlyWho.set_username("deployer");
                EXPECT_EQ(keyRequest.sshconfig().SerializeAsString(), onlyWho.SerializeAsString())
                    << "no secret before the key is accepted";
            }
            const ServerAuthSecret kept = parseServerAuthSecret(*secrets.peek(server.storageKey));
            EXPECT_EQ(kept.pubKey, login.host == HostKey::accepted
                                       ? std::optional<QString>(QString::fromLatin1(QByteArray::fromStdString(serversKey).toBase64()))
                                       : secret.pubKey);

            if (login.host == HostKey::declined) {
                EXPECT_EQ(core.callCount(call.method), 0) << "nothing logs in with a declined key";
                continue;
            }
            ASSERT_EQ(core.callCount(call.method), 1);
            const zuel::api::ServerSshConfig sent = call.recorded(core.lastRequest(call.method));
            EXPECT_EQ(sent.address(), address);
            EXPECT_EQ(sent.port(), 2222u);
            EXPECT_EQ(sent.username(), "deployer");
            EXPECT_EQ(sent.sudopassword(), "sudo secret");
            EXPECT_EQ(sent.sshkey(), "-----BEGIN OPENSSH PRIVATE KEY-----");
            EXPECT_EQ(sent.sshkeypassphrase(), "key secret");
            EXPECT_EQ(QByteArray::fromStdString(sent.serverpubkey()), QByteArray::fromBase64(kept.pubKey.value_or(QString()).toLatin1()));
        }
    }
}

}  // namespace
}  // namespace kaliro::servers::testing
