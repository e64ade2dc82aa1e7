/*
 * Tests the API calls about remote servers: host keys, deployment, actions, certificates and key
 * pairs, monitoring and scanning. The server addresses are from ranges reserved for documentation,
 * so the answers come from the development core itself. It accepts a login that carries the host
 * key it gives out for that address, which is why the tests fetch the key first and then build the
 * login from it.
 */
#include "platform/core_library/tests/dev_core_fixture.h"

#include <openssl/pem.h>
#include <openssl/sha.h>
#include <openssl/x509.h>

#include <regex>

namespace kaliro::devcore::testing {
namespace {

class DevCoreServerTest : public DevCoreTest {
protected:
    void SetUp() override
    {
        DevCoreTest::SetUp();
        stub = apiStub(startApi());
    }
    std::string hostKey(const std::string& address)
    {
        zuel::api::GetServerPublicKeyRequest request;
        request.mutable_sshconfig()->set_address(address);
        zuel::api::GetServerPublicKeyResponse reply;
        grpc::ClientContext context;
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(stub->GetServerPublicKey(&context, request, &reply).ok());
        return reply.publickey();
    }
    zuel::api::ServerSshConfig login(const std::string& address, const std::string& key)
    {
        zuel::api::ServerSshConfig c;
        c.set_address(address);
        c.set_port(22);
        c.set_username("root");
        // Passed on as the raw bytes that hostKey returned, not as text.
        c.set_serverpubkey(key);
        return c;
    }
    std::unique_ptr<zuel::api::Api::Stub> stub;
};

TEST_F(DevCoreServerTest, AnswersOneEd25519HostKeyPerAddressInSshWireForm)
{
    const std::string a = hostKey("203.0.113.5");
    EXPECT_EQ(a, hostKey("203.0.113.5"));
    EXPECT_NE(a, hostKey("203.0.113.6"));
    // A 4-byte length, the 11 letters of the type name, another 4-byte length and the 32-byte key
    // make 51 bytes.
    ASSERT_EQ(a.size(), 4u + 11u + 4u + 32u);
    // The length 15 is given because the text begins with zero bytes, which would otherwise end it
    // at once. The byte 0x0b is the 11 of the name's length.
    EXPECT_EQ(a.substr(0, 15), std::string("\0\0\0\x0bssh-ed25519", 15));
}

TEST_F(DevCoreServerTest, ChecksTheHostKeyAndTheDeploymentAndActsOnNothing)
{
    const std::string key = hostKey("203.0.113.5");
    const std::string valid = R"({"inbounds":[]})";
    struct Case {
        const char* name;
        std::string sentKey;
        std::string xray;
        grpc::StatusCode code;
    };
    // The two cases with a wrong key carry a valid configuration, so the key alone explains the
    // refusal. The placeholder case is well-formed JSON, so it is refused for the placeholder. The
    // accepted case must stay last, because the recorded request is checked after the loop.
    const Case cases[] = {
        {"no host key", "", valid, grpc::StatusCode::UNAVAILABLE},
        {"another host key", hostKey("203.0.113.6"), valid, grpc::StatusCode::UNAVAILABLE},
        {"placeholder left", key, R"({"id":"__UUID__"})", grpc::StatusCode::INVALID_ARGUMENT},
        {"not JSON", key, "{inbounds", grpc::StatusCode::INVALID_ARGUMENT},
        {"fine", key, valid, grpc::StatusCode::OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zuel::api::DeployRequest deploy;
        *deploy.mutable_sshconfig() = login("203.0.113.5", c.sentKey);
        deploy.set_xrayconfig(c.xray);
        zuel::api::DeployResponse deployed;
        grpc::ClientContext context;
        EXPECT_EQ(stub->Deploy(&context, deploy, &deployed).error_code(), c.code);

        zuel::api::ServerActionRequest action;
        action.set_action(zuel::api::ACTION_SHUTDOWN);
        *action.mutable_sshconfig() = login("203.0.113.5", c.sentKey);
        zuel::api::ServerActionResponse acted;
        grpc::ClientContext actionContext;
        const bool keyOk = c.sentKey == key;
        // An action carries no configuration, so it depends on the key alone and succeeds in the
        // last three cases.
        EXPECT_EQ(stub->ServerAction(&actionContext, action, &acted).ok(), keyOk);
    }
    zuel::api::DeployRequest recorded;
    ASSERT_TRUE(recorded.ParseFromString(core.lastRequest("Api.Deploy")));
    EXPECT_EQ(recorded.xrayconfig(), valid);
    // One call per case; the two refused ones are counted as well.
    EXPECT_EQ(core.callCount("Api.ServerAction"), 5);
}

TEST_F(DevCoreServerTest, MakesRealCertificatesAndKeyPairs)
{
    zuel::api::GenerateCertRequest request;
    request.set_domain("get-hub.com");
    zuel::api::GenerateCertResponse cert;
    grpc::ClientContext context;
    ASSERT_TRUE(stub->GenerateCert(&context, request, &cert).ok());
    // The BIO reads straight from the bytes in `cert`, so `cert` has to outlive it. The smart
    // pointers free both OpenSSL objects even when the assert below leaves the test early.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(cert.cert().data(), int(cert.cert().size())), BIO_free);
    std::unique_ptr<X509, decltype(&X509_free)> x509(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), X509_free);
    ASSERT_TRUE(x509);
    unsigned char* der = nullptr;
    // Given a null pointer, i2d_X509 allocates the buffer itself, and OPENSSL_free has to release
    // it.
    const int size = i2d_X509(x509.get(), &der);
    std::string hash(SHA256_DIGEST_LENGTH, '\0');
    SHA256(der, size_t(size), reinterpret_cast<unsigned char*>(hash.data()));
    OPENSSL_free(der);
    // The hash is the 32 raw bytes of SHA-256 over the DER form, not hex text and not a hash of
    // the PEM text.
    EXPECT_EQ(cert.certhash(), hash);
    EXPECT_NE(cert.key().find("PRIVATE KEY"), std::string::npos);

    zuel::api::GenerateX25519KeyPairResponse pair;
    grpc::ClientContext pairContext;
    ASSERT_TRUE(stub->GenerateX25519KeyPair(&pairContext, zuel::api::GenerateX25519KeyPairRequest(), &pair).ok());
    // A 32-byte key is 256 bits; at 6 bits per character that takes 43 characters, without
    // padding.
    const std::regex base64Url("[A-Za-z0-9_-]{43}");
    EXPECT_TRUE(std::regex_match(pair.pub(), base64Url)) << pair.pub();
    EXPECT_TRUE(std::regex_match(pair.pri(), base64Url)) << pair.pri();
    EXPECT_NE(pair.pub(), pair.pri());
}

TEST_F(DevCoreServerTest, MonitorsThisMachineAndScansOnlyWhatIsScripted)
{
    zuel::api::MonitorServerRequest request;
    *request.mutable_sshconfig() = login("203.0.113.5", hostKey("203.0.113.5"));
    request.set_interval(5);
    grpc::ClientContext context;
    auto reader = stub->MonitorServer(&context, request);
    zuel::api::MonitorServerResponse sample;
    ASSERT_TRUE(reader->Read(&sample));
    EXPECT_GT(sample.totalmemory(), 0u);
    EXPECT_LE(sample.usedmemory(), sample.totalmemory());
    EXPECT_LE(sample.cpu(), 100u);
    // The test cancels the stream after one sample. Samples already on their way are then read
    // until Read returns false, and after that Finish gives the final status, here CANCELLED.
    context.TryCancel();
    while (reader->Read(&sample)) {}
    EXPECT_EQ(reader->Finish().error_code(), grpc::StatusCode::CANCELLED);

    zuel::api::RunRealiScannerRequest scan;
    scan.set_addr("203.0.113.5");
    zuel::api::RunRealiScannerResponse found;
    grpc::ClientContext unscripted;
    // Without a script the scan succeeds and finds nothing.
    ASSERT_TRUE(stub->RunRealiScanner(&unscripted, scan, &found).ok());
    EXPECT_EQ(found.results_size(), 0);
    zuel::api::RunRealiScannerResponse scripted;
    auto* r = scripted.add_results();
    r->set_ip("198.51.100.7");
    r->set_domain("*.example.com");
    // The script is keyed by the scanned address, and its reply is a serialized response message,
    // so the client decodes it like a real one.
    core.scriptReply("Api.RunRealiScanner", "203.0.113.5", scripted.SerializeAsString());
    grpc::ClientContext again;
    ASSERT_TRUE(stub->RunRealiScanner(&again, scan, &found).ok());
    ASSERT_EQ(found.results_size(), 1);
    EXPECT_EQ(found.results(0).domain(), "*.example.com");
}

}  // namespace
}  // namespace kaliro::devcore::testing
