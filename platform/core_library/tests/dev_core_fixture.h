/*
 * Base fixture for tests that drive the development core through the application's own bindings.
 * Before a test the core is reset and a certificate is generated; the test then starts an API
 * server or a run on a free loopback port and talks to it through a gRPC stub made with that same
 * certificate. After the test the run is stopped and the core is reset again.
 */
#pragma once

#include "app/core_control/api_client/core_channel.h"
#include "app/core_control/library/api_server_bindings.h"
#include "app/core_control/library/core_library_bindings.h"
#include "app/core_control/library/generate_tls.h"
#include "app/core_control/paths/system_facts.h"
#include "platform/core_library/testing/dev_core_handle.h"

#include "zuel/api.grpc.pb.h"
#include "zuel/clientgrpc.grpc.pb.h"
#include "zuel/config.pb.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

namespace kaliro::devcore::testing {

// An absolute time, as a gRPC deadline needs, so take it right before the call it limits.
inline std::chrono::system_clock::time_point in(int seconds)
{
    return std::chrono::system_clock::now() + std::chrono::seconds(seconds);
}

// The development core as the application loads it, with an API server per test.
class DevCoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A derived fixture that overrides SetUp must call this one first: startApi and
        // startClientService need the certificate.
        core.reset();
        certificate = core_control::generateTlsWith(api);
    }
    void TearDown() override
    {
        // Also called for tests that started no run. The run is stopped before the reset, which
        // then meets no running core.
        core_control::stopCore(runner);
        core.reset();
    }

    // Starts an API server for `certificate` and returns its port.
    int startApi(const std::string& geoipPath = {}, const std::string& dbPath = {})
    {
        const int port = core_control::freeLoopbackPort();
        zuel::api::ApiServerConfig config;
        config.set_listenaddr("127.0.0.1:" + std::to_string(port));
        config.set_geoippath(geoipPath);
        config.set_dbpath(dbPath);
        config.set_clientcert(certificate.certificate());
        core_control::startApiServer(api, QByteArray::fromStdString(config.SerializeAsString()));
        return port;
    }
    // Takes the credentials from the caller, so a test can connect with others than the fixture's;
    // the overload below uses mutual TLS with `certificate`.
    std::unique_ptr<zuel::api::Api::Stub> apiStub(int port, std::shared_ptr<grpc::ChannelCredentials> credentials)
    {
        return zuel::api::Api::NewStub(
            grpc::CreateCustomChannel("127.0.0.1:" + std::to_string(port), credentials, core_control::coreChannelArguments()));
    }
    std::unique_ptr<zuel::api::Api::Stub> apiStub(int port) { return apiStub(port, core_control::mutualTlsCredentials(certificate)); }

    // Starts a run whose client service takes `certificate`; returns a stub of it.
    std::unique_ptr<zuel::clientgrpc::ClientService::Stub> startClientService()
    {
        const int port = core_control::freeLoopbackPort();
        zuel::ElvoConfig config;
        config.mutable_grpc()->set_port(static_cast<uint32_t>(port));
        config.mutable_grpc()->set_clientcert(certificate.certificate());
        core_control::startCore(runner, QByteArray::fromStdString(config.SerializeAsString()), nullptr);
        return zuel::clientgrpc::ClientService::NewStub(core_control::createCoreChannel(QStringLiteral("127.0.0.1"), port, certificate));
    }

    // Must stay declared before `api` and `runner`: members are initialized in order of
    // declaration, and both take their resolver from it.
    DevCoreHandle core;
    core_control::ApiServerBindings api{core.resolver()};
    core_control::CoreLibraryBindings runner{core.resolver()};
    zuel::tls::Certificate certificate;
};

}  // namespace kaliro::devcore::testing
