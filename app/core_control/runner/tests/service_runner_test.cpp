/*
 * Tests the core running in the service's helper process instead of this one: a start without
 * elevation, a service found again by another process, a helper that is killed, and starts that
 * fail. Each fixture test has its own temporary directory, named to the service by an environment
 * variable, which holds the service's state file and a serialised TUN configuration. The helper's
 * pid is read from that state file, both for checks and for cleaning up after a test that left the
 * helper running.
 */
#include "app/core_control/runner/core_runner_error.h"
#include "app/core_control/runner/elvo_windows_impl.h"
#include "app/core_control/runner/service_core_runner.h"
#include "app/core_control/runner/tests/dev_core_fixture.h"
#include "app/core_control/runner/tests/status_recorder.h"
#include "tests/support/test_wait.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>

using namespace kaliro::core_control;
using namespace kaliro::core_control::testing;
using S = ElvoStatus;

namespace {

constexpr auto kStateDirVariable = "KALIRO_CORE_SERVICE_DIR";
constexpr auto kFreshProcessVariable = "KALIRO_RUNNER_FRESH_PROCESS";

QString libraryState()
{
    return readElvoStatus(*DevCore::instance().bindings());
}

// The service keeps its state in a directory of the test's own; the helper it
// starts outlives the service calls and is ended by its pid when a test leaves it.
class ServiceRunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_stateDir.isValid());
        // Set before the library is used, so that its state goes to this directory. A child
        // process given this environment finds the same service.
        qputenv(kStateDirVariable, m_stateDir.path().toLocal8Bit());
        DevCore::instance().reset();
        m_config = runnableConfig(true);
        m_configPath = m_stateDir.filePath(QStringLiteral("config"));
        QSaveFile file(m_configPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const std::string bytes = m_config.SerializeAsString();
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        // QSaveFile puts the file at its final path only on commit, so without this the service
        // would find no configuration there.
        ASSERT_TRUE(file.commit());
    }

    void TearDown() override
    {
        // Only while the service reads as alive is the pid in its state its helper's.
        if (const pid_t pid = helperPid(); pid > 0 && libraryState() != QLatin1String("stopped")) {
            kill(pid, SIGKILL);
            // Collects the helper if it is a child of this process; for any other pid waitpid
            // returns at once with an error.
            waitpid(pid, nullptr, 0);
        }
        // Unset only now, because the state read above still needs the directory.
        qunsetenv(kStateDirVariable);
        drainEvents();
    }

    // The pid the helper wrote into its state file (second line), 0 when none.
    pid_t helperPid() const
    {
        QFile file(m_stateDir.filePath(QStringLiteral("state")));
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        // Two lines that each end in a newline split into three parts, and the second is the pid.
        // A file with a single unfinished line gives one part and so 0, and toInt() also makes 0
        // of text that is no number.
        const QList<QByteArray> lines = file.readAll().split('\n');
        return lines.size() >= 2 ? static_cast<pid_t>(lines[1].toInt()) : 0;
    }

    QTemporaryDir m_stateDir;
    zuel::ElvoConfig m_config;
    QString m_configPath;
};

TEST_F(ServiceRunnerTest, ATunConfigurationWithoutElevationRunsInTheService)
{
    // Not elevated, and the configuration has a TUN block: this combination selects the service.
    ElvoWindowsImpl impl(DevCore::instance().bindings(), elevationQuery(false));
    impl.pollStatus();
    StatusRecorder recorder(impl.statusStream());

    const auto started = impl.start(m_config, m_configPath);
    ASSERT_TRUE(waitFor(started, std::chrono::seconds(30)));
    ASSERT_EQ(failureOf(started), QString());
    EXPECT_NE(dynamic_cast<ServiceCoreRunner*>(impl.runner()), nullptr);
    EXPECT_EQ(DevCore::instance().callCount("Start"), 0) << "not in this process";
    EXPECT_EQ(libraryState(), QStringLiteral("running"));
    EXPECT_TRUE(portAccepts(m_config.grpc().port()));
    const pid_t pid = helperPid();
    ASSERT_GT(pid, 0);
    EXPECT_NE(pid, getpid());

    const auto stopped = impl.stop();
    ASSERT_TRUE(waitFor(stopped, std::chrono::seconds(30)));
    EXPECT_EQ(failureOf(stopped), QString());
    EXPECT_EQ(libraryState(), QStringLiteral("stopped"));
    EXPECT_FALSE(portAccepts(m_config.grpc().port()));
    // Signal 0 sends nothing and only tests whether the pid exists. An exited child that nobody
    // had collected would still exist, so this also shows that it was collected.
    EXPECT_NE(kill(pid, 0), 0) << "the helper has exited";
    drainEvents();
    // One connected only, since this test makes no status() call between start and stop.
    EXPECT_EQ(recorder.statuses(),
              (std::vector{S::disconnected, S::connecting, S::connected, S::disconnecting, S::disconnected}));
}

TEST_F(ServiceRunnerTest, AServiceLeftRunningIsFoundByAFreshProcess)
{
    {
        // The runner goes out of scope without a stop, and the service has to keep running
        // regardless.
        ServiceCoreRunner runner;
        const auto started = runner.start(std::nullopt, m_configPath);
        ASSERT_TRUE(waitFor(started, std::chrono::seconds(30)));
        ASSERT_EQ(failureOf(started), QString());
    }
    // This process ends its part here; another one starts from nothing.
    QProcess fresh;
    // Copies the current environment, including the state directory set in SetUp, which is how the
    // fresh process finds this service.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kFreshProcessVariable), QStringLiteral("1"));
    fresh.setProcessEnvironment(environment);
    fresh.setProcessChannelMode(QProcess::MergedChannels);
    // Runs this same test binary again, limited to the one test that does the finding and
    // stopping.
    fresh.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=ServiceFreshProcess.FindsTheServiceRunningAndStopsIt")});
    ASSERT_TRUE(fresh.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(fresh.readAll());
    EXPECT_EQ(fresh.exitCode(), 0) << output.toStdString();
    // The exit code is not enough: a skipped test also ends with 0, but is then not counted as
    // passed.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    EXPECT_EQ(libraryState(), QStringLiteral("stopped"));
    EXPECT_FALSE(portAccepts(m_config.grpc().port()));
}

// Run only as the fresh process of the test above.
TEST(ServiceFreshProcess, FindsTheServiceRunningAndStopsIt)
{
    if (qEnvironmentVariable(kFreshProcessVariable) != QLatin1String("1"))
        GTEST_SKIP() << "runs as the fresh process of AServiceLeftRunningIsFoundByAFreshProcess";
    // Creating DevCore sets the library path, which must happen before registerInstance() loads
    // the library. There is no reset here, and none is needed in a new process.
    DevCore::instance();
    std::unique_ptr<ElvoWindowsImpl> impl(ElvoWindowsImpl::registerInstance(elevationQuery(false)));
    // No poll is made here, so registration itself must have read the library's state and taken on
    // the service runner.
    EXPECT_EQ(impl->currentStatus(), S::connected);
    ASSERT_NE(dynamic_cast<ServiceCoreRunner*>(impl->runner()), nullptr);
    const auto stopped = impl->stop();
    ASSERT_TRUE(waitFor(stopped, std::chrono::seconds(30)));
    EXPECT_EQ(failureOf(stopped), QString());
    EXPECT_EQ(impl->status(), S::disconnected);
}

TEST_F(ServiceRunnerTest, AHelperEndedByItsPidReadsAsStopped)
{
    ElvoWindowsImpl impl(DevCore::instance().bindings(), elevationQuery(false));
    impl.pollStatus();
    ASSERT_TRUE(waitFor(impl.start(m_config, m_configPath), std::chrono::seconds(30)));
    const pid_t pid = helperPid();
    ASSERT_GT(pid, 0);
    // SIGKILL leaves the helper no chance to update its state file, so the file is stale from here
    // on.
    kill(pid, SIGKILL);
    // Waits for the helper to be gone if it is a child of this process, so that the next status
    // does not race with its end.
    waitpid(pid, nullptr, 0);

    // Its state file still says "running"; the helper's lock died with it.
    EXPECT_EQ(impl.status(), S::disconnected);
    EXPECT_EQ(impl.runner(), nullptr);
    EXPECT_EQ(failureOf(ServiceCoreRunner().stop()), QString()) << "nothing left to stop";
    // And it can be started again.
    ASSERT_TRUE(waitFor(impl.start(m_config, m_configPath), std::chrono::seconds(30)));
    EXPECT_EQ(impl.status(), S::connected);
    ASSERT_TRUE(waitFor(impl.stop(), std::chrono::seconds(30)));
}

TEST_F(ServiceRunnerTest, AServiceStartFailureReachesTheCaller)
{
    ElvoWindowsImpl impl(DevCore::instance().bindings(), elevationQuery(false));
    impl.pollStatus();
    const QString missing = m_stateDir.filePath(QStringLiteral("missing"));
    const auto started = impl.start(m_config, missing);
    ASSERT_TRUE(waitFor(started, std::chrono::seconds(30)));
    // Compares only the beginning, so a reason may follow the path in the message.
    EXPECT_TRUE(failureOf(started).startsWith(QStringLiteral("cannot read the configuration file ") + missing))
        << failureOf(started).toStdString();
    EXPECT_EQ(impl.currentStatus(), S::disconnected);
    EXPECT_EQ(libraryState(), QStringLiteral("stopped"));

    // Reaching the path check shows that the failed start left impl ready for another; a start
    // still considered active would be refused as not stopped.
    const auto withoutPath = impl.start(m_config, std::nullopt);
    ASSERT_TRUE(waitFor(withoutPath));
    EXPECT_EQ(failureOf(withoutPath), QStringLiteral("configPath is required"));
    EXPECT_EQ(impl.currentStatus(), S::disconnected);
}

}  // namespace
