/*
 * Gives upload tests a complete path to run on: files in two log directories, a LogUploadService
 * reading them, the core client as transport and a fake back-end that keeps what arrives. SetUp
 * sets the support directory before it derives the log paths from it, and waits for the client
 * before a test begins. A test writes files, makes a service and drives its timers through the
 * shared records.
 */
#pragma once

#include "app/base/app_directories.h"
#include "app/core_control/api_client/core_client.h"
#include "app/frame/backend/fake_backend.h"
#include "app/logs/upload/core_log_uploader.h"
#include "app/logs/upload/log_upload_service.h"
#include "platform/core_library/testing/dev_core_handle.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/manual_timer.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace kaliro::logs::testing {

inline const QByteArray kSigningKey = "test-signing-key-0123456789abcdefg";

// The development core behind a started core client, the fake back-end over https
// with a certificate for 127.0.0.1 from a test CA of its own, and a support
// directory with "app_logs" and "tunnel_logs". Services made here send through the
// core to the back-end; their timers are fired by the test.
class LogUploadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        qputenv("XDG_DATA_HOME", m_home.path().toUtf8());
        setAppSupportDirectory(platformSupportDirectory());
        core.reset();
        appLogs = QDir(platformSupportDirectory()).filePath(QStringLiteral("app_logs"));
        tunnelLogs = QDir(platformSupportDirectory()).filePath(QStringLiteral("tunnel_logs"));
        ASSERT_TRUE(QDir().mkpath(appLogs) && QDir().mkpath(tunnelLogs));
        client.start();
        ASSERT_TRUE(testenv::waitFor(client.ready()));
    }
    void TearDown() override { core.reset(); }

    // The back-end is built with kSigningKey, so a service given another key fails its signature
    // check. The certificate the back-end serves is also the CA handed to the uploader.
    LogUploadSettings settings(QByteArray key = kSigningKey) const
    {
        return {backend.url() + QStringLiteral("/api/upload-logs"), key, QByteArray::fromStdString(certificate.certificatePem)};
    }
    LogUploadEnvironment environment()
    {
        LogUploadEnvironment env;
        env.version = QStringLiteral("1.2.3");
        env.buildNumber = QStringLiteral("45");
        env.upload = coreLogUploader(client);
        // Each timer shares its record with the fixture, so a test can read the starts and fire
        // the timeout although the service owns the timer.
        env.makeTimer = [this] {
            timers.push_back(std::make_shared<testenv::ManualTimer::Record>());
            return std::make_unique<testenv::ManualTimer>(timers.back());
        };
        return env;
    }
    std::unique_ptr<LogUploadService> service(LogUploadSettings s, LogUploadEnvironment env)
    {
        // Keeps positions 0 and 1 for the newest service; without this, the records of a second
        // service would land at 2 and 3 and periodic() would return the old one.
        timers.clear();
        return std::make_unique<LogUploadService>(appLogs, tunnelLogs, std::move(s), std::move(env));
    }
    std::unique_ptr<LogUploadService> service() { return service(settings(), environment()); }
    // This and pause() rely on the service asking for its periodic timer first and its pause timer
    // second; at() throws if that timer was not made yet.
    testenv::ManualTimer::Record& periodic() { return *timers.at(0); }
    testenv::ManualTimer::Record& pause() { return *timers.at(1); }

    static void write(const QString& path, const QByteArray& bytes)
    {
        // The destructor closes the file, so the bytes are written out before the caller starts a
        // run.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QStringList files(const QString& directory) { return QDir(directory).entryList(QDir::Files, QDir::Name); }
    // Gives an empty object when nothing has arrived or the body is not a JSON object.
    QJsonObject lastUploadBody() const
    {
        const auto uploads = backend.uploadedLogs();
        return uploads.empty() ? QJsonObject() : QJsonDocument::fromJson(uploads.back().body.toUtf8()).object();
    }

    devcore::testing::DevCoreHandle core;
    QString appLogs;
    QString tunnelLogs;
    core_control::CoreClient client;
    // Must stay above backend: members are initialised in this order, and the back-end's options
    // read the certificate.
    testenv::LoopbackCertificate certificate = testenv::loopbackTestCertificate();
    frame::FakeBackend backend{
        frame::FakeBackend::Options{{}, 3600, {}, certificate.certificatePem, certificate.privateKeyPem, kSigningKey}};
    std::vector<std::shared_ptr<testenv::ManualTimer::Record>> timers;

private:
    QTemporaryDir m_home;
};

}  // namespace kaliro::logs::testing
