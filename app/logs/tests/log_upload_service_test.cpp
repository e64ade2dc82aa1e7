/*
 * Runs uploads end to end and checks what is sent, when a failed attempt is repeated and which
 * files are deleted afterwards. Runs begin through uploadNow or by enabling sharing, and are
 * judged by the back-end's received uploads, the core's call counts, the recorded log entries and
 * the files left on disk. Where files should disappear, the tests poll for it instead of looking
 * once when the run's future finishes.
 */
#include "app/logs/tests/log_upload_fixture.h"

#include "app/logs/diagnostics/diagnostic_logger.h"
#include "app/logs/log_sharing.h"
#include "tests/support/log_recorder.h"

namespace kaliro::logs {
namespace {

using testenv::waitFor;
using testenv::waitUntil;
using testing::LogUploadTest;

TEST_F(LogUploadTest, AStartUpRunIsReceivedVerifiedAndDeletesOnlyWhatItSent)
{
    write(appLogs + QStringLiteral("/latest.txt"), "│ ⛔ init database");
    write(tunnelLogs + QStringLiteral("/A.txt"), "ERR one");
    write(tunnelLogs + QStringLiteral("/B.txt"), "info");
    auto uploads = service();
    testenv::LogRecorder recorder;
    uploads->start();
    // One start with 300 minutes is expected, so a timer started twice or with another interval
    // fails here.
    EXPECT_EQ(periodic().starts, std::vector<std::chrono::milliseconds>{std::chrono::minutes(300)});
    ASSERT_TRUE(waitFor(uploads->uploadNow()));

    ASSERT_EQ(backend.uploadedLogs().size(), 1u);
    EXPECT_EQ(backend.uploadedLogs()[0].version, QStringLiteral("1.2.3"));
    const QJsonObject body = lastUploadBody();
    // Catches a field added or dropped: six of the seven keys are checked by name below.
    EXPECT_EQ(body.keys().size(), 7);
    EXPECT_EQ(body.value(QStringLiteral("version")).toString(), QStringLiteral("1.2.3"));
    EXPECT_EQ(body.value(QStringLiteral("platform")).toString(), QStringLiteral("windows"));
    EXPECT_EQ(body.value(QStringLiteral("buildNumber")).toString(), QStringLiteral("45"));
    EXPECT_FALSE(body.value(QStringLiteral("appLog")).toString().isEmpty());
    EXPECT_FALSE(body.value(QStringLiteral("tunnelLog")).toString().isEmpty());
    // A missing key would give an undefined value, for which isNull() is false, so the key has to
    // be present and hold null.
    EXPECT_TRUE(body.value(QStringLiteral("reason")).isNull());
    // The application logs all go; of the core's, the one whose path sorts first stays.
    EXPECT_TRUE(waitUntil([&] { return files(appLogs).isEmpty(); }));
    EXPECT_EQ(files(tunnelLogs), QStringList{QStringLiteral("A.txt")});
    bool logged = false;
    for (const LogEntry& entry : recorder.entries(LogLevel::info))
        logged |= entry.message == QStringLiteral("Log upload successful");
    EXPECT_TRUE(logged);
}

TEST_F(LogUploadTest, TwoFailedAttemptsKeepTheLogsForTheNextRun)
{
    write(tunnelLogs + QStringLiteral("/A.txt"), "ERR one");
    write(tunnelLogs + QStringLiteral("/B.txt"), "ERR two");
    // Stays in force until clearFailures(), so both attempts of the run get a 503.
    backend.fail(frame::FakeBackend::Endpoint::uploadLogs, 503, QStringLiteral("busy"));
    auto uploads = service();
    testenv::LogRecorder recorder;
    // Not waited for here: after the first failure the run stands still until the test fires the
    // pause timer.
    QFuture<void> run = uploads->uploadNow();
    ASSERT_TRUE(waitUntil([&] { return pause().active; }));
    EXPECT_EQ(pause().starts, std::vector<std::chrono::milliseconds>{std::chrono::seconds(30)});
    EXPECT_EQ(core.callCount("Api.UploadLog"), 1);
    pause().fire();
    ASSERT_TRUE(waitFor(run));
    EXPECT_EQ(core.callCount("Api.UploadLog"), 2);
    EXPECT_FALSE(pause().active) << "no third attempt";
    const auto errors = recorder.entries(LogLevel::error);
    // One error entry for each failed attempt, with the attempt's number at the start of the
    // message.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_TRUE(errors[0].message.startsWith(QStringLiteral("Upload attempt 1 failed: log upload failed: the endpoint answered 503")));
    EXPECT_FALSE(errors[1].message.contains(QStringLiteral("127.0.0.1"))) << "no URL in the error";
    EXPECT_EQ(files(tunnelLogs), (QStringList{QStringLiteral("A.txt"), QStringLiteral("B.txt")})) << "only the archive went";

    // The same service can run again after a failed run. Both files are still there to send, and
    // this time B.txt is deleted while A.txt, which sorts first, stays.
    backend.clearFailures();
    ASSERT_TRUE(waitFor(uploads->uploadNow()));
    ASSERT_EQ(backend.uploadedLogs().size(), 1u);
    EXPECT_TRUE(waitUntil([&] { return files(tunnelLogs) == QStringList{QStringLiteral("A.txt")}; }));
}

TEST_F(LogUploadTest, ARunInProgressIsJoinedSoNothingIsSentTwice)
{
    write(tunnelLogs + QStringLiteral("/A.txt"), "ERR one");
    write(tunnelLogs + QStringLiteral("/B.txt"), "ERR two");
    auto uploads = service();
    // Holding the call keeps the first run unfinished while the tick and the second uploadNow()
    // arrive. Without the hold it could end early, and the second call would rightly start a run
    // of its own.
    core.hold("Api.UploadLog");
    QFuture<void> first = uploads->uploadNow();
    ASSERT_TRUE(waitUntil([&] { return core.heldCalls("Api.UploadLog") == 1; }));
    // The test never calls start(), so it delivers the tick by calling the callback, which must be
    // set by then.
    periodic().onTimeout();  // a tick while the run goes on
    QFuture<void> second = uploads->uploadNow();
    core.release("Api.UploadLog");
    ASSERT_TRUE(waitFor(first) && waitFor(second));
    // Lets an upload wrongly queued by the tick reach the core before the calls are counted: three
    // triggers must give one call.
    testenv::drainEvents();
    EXPECT_EQ(core.callCount("Api.UploadLog"), 1);
    EXPECT_EQ(backend.uploadedLogs().size(), 1u);
}

TEST_F(LogUploadTest, WithoutASigningKeyNothingIsCollectedDeletedOrSent)
{
    write(tunnelLogs + QStringLiteral("/A.txt"), "ERR one");
    write(tunnelLogs + QStringLiteral("/B.txt"), "ERR two");
    // With an empty key the run still finishes, but before it touches the files. Two files are
    // needed to show this, because a normal run would delete B.txt and keep A.txt.
    auto uploads = service(settings(QByteArray()), environment());
    ASSERT_TRUE(waitFor(uploads->uploadNow()));
    EXPECT_EQ(core.callCount("Api.UploadLog"), 0);
    EXPECT_EQ(files(tunnelLogs), (QStringList{QStringLiteral("A.txt"), QStringLiteral("B.txt")}));
}

TEST_F(LogUploadTest, EmptyDirectoriesSendNothing)
{
    // A file of zero bytes counts as no log, just like the app log directory, which holds no files
    // at all. The run then ends with a debug entry and no call to the core.
    write(tunnelLogs + QStringLiteral("/empty.txt"), "");
    auto uploads = service();
    testenv::LogRecorder recorder;
    ASSERT_TRUE(waitFor(uploads->uploadNow()));
    EXPECT_EQ(core.callCount("Api.UploadLog"), 0);
    bool logged = false;
    for (const LogEntry& entry : recorder.entries(LogLevel::debug))
        logged |= entry.message == QStringLiteral("No logs");
    EXPECT_TRUE(logged);
}

TEST_F(LogUploadTest, TheCoreRefusesOtherCasOtherSchemesAndBadSignatures)
{
    struct Case {
        const char* name;
        LogUploadSettings settings;
        QString failure;
    };
    LogUploadSettings otherCa = settings();
    // A second call makes a certificate from a different CA, so the one the back-end serves does
    // not chain to it.
    otherCa.caCertificate = QByteArray::fromStdString(testenv::loopbackTestCertificate().certificatePem);
    LogUploadSettings plain = settings();
    plain.url.replace(QStringLiteral("https://"), QStringLiteral("http://"));
    LogUploadSettings wrongKey = settings("another-key");
    // Each case changes one setting and leaves the other two valid, so the refusal can only come
    // from that one. The CA case asks just for the common prefix of the message, while the others
    // name the exact reason.
    const Case cases[] = {
        {"a CA the endpoint's certificate does not chain to", otherCa, QStringLiteral("log upload failed: ")},
        {"plain http", plain, QStringLiteral("log upload failed: only https URLs are accepted")},
        {"a signature under another key", wrongKey, QStringLiteral("log upload failed: the endpoint answered 401")},
    };
    for (const Case& c : cases) {
        auto uploads = service(c.settings, environment());
        // Sends a payload directly instead of starting a run, so no files are collected and the
        // failure comes back to the test rather than going to the log.
        const QString failure = testenv::failureOf(uploads->uploadPayload(uploads->payloadWith({}, QStringLiteral("QUI="), std::nullopt)));
        EXPECT_TRUE(failure.contains(c.failure)) << c.name << ": " << failure.toStdString();
        EXPECT_FALSE(failure.contains(QStringLiteral("127.0.0.1"))) << c.name;
    }
    EXPECT_TRUE(backend.uploadedLogs().empty());
}

TEST_F(LogUploadTest, SharingSwitchedOffStopsTheTimerAndOnUploadsAtOnce)
{
    write(tunnelLogs + QStringLiteral("/A.txt"), "ERR one");
    LogSharingEnvironment env{settings(), environment(), [this] { return tunnelLogs; }};
    // Set before sharing is enabled, so that the service created by enableLogSharing() uses this
    // fixture's settings, timers and directory.
    setLogSharingEnvironment(env);
    testenv::LogRecorder recorder;

    // The start-up run begins before the core client exists: its upload waits for it.
    ASSERT_TRUE(waitFor(enableLogSharing()));
    ASSERT_NE(logUploadService(), nullptr);
    EXPECT_TRUE(logUploadService()->periodicUploadActive());
    // Gives the waiting run a chance to go wrong while there is still no uploader; the check for
    // error entries below would show it.
    testenv::drainEvents();
    setLogUploader(environment().upload);
    ASSERT_TRUE(waitUntil([&] { return backend.uploadedLogs().size() == 1; }));
    EXPECT_TRUE(recorder.entries(LogLevel::error).empty()) << "no failed attempt";
    // Closed only while the start-up run packs its directory.
    EXPECT_TRUE(waitUntil([] { return diagnosticLogger()->isOpen(); }));

    ASSERT_TRUE(waitFor(disableLogSharing()));
    EXPECT_EQ(logUploadService(), nullptr);
    EXPECT_FALSE(diagnosticLogger()->isOpen());

    // Written while sharing is off, so only the next enabling can send it. The count then goes
    // from 1 to 2 without a timer being fired, which shows that switching on uploads at once.
    write(tunnelLogs + QStringLiteral("/B.txt"), "ERR two");
    ASSERT_TRUE(waitFor(enableLogSharing()));
    ASSERT_TRUE(waitUntil([&] { return backend.uploadedLogs().size() == 2; }));
    // The run ends with deleting what it sent (of the two, the one sorting first stays);
    // its last step must not outlive the application object.
    ASSERT_TRUE(waitUntil([&] { return files(tunnelLogs) == QStringList{QStringLiteral("A.txt")}; }));
    testenv::drainEvents();
    ASSERT_TRUE(waitFor(disableLogSharing()));
    // The uploader was made from this fixture's client but is held outside the fixture, so it is
    // withdrawn before the client is destroyed.
    setLogUploader({});
    testenv::drainEvents();
}

}  // namespace
}  // namespace kaliro::logs
