#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include "host/tests/program_profile.h"
#include "tests/support/test_wait.h"

using kaliro::host::testing::ProgramProfile;
using kaliro::testenv::waitUntil;

// The built program, started as a user would start it (offscreen): it loads data/app.so,
// shows its window, and on SIGTERM tells the application and closes the window, which
// ends the program with 0.
TEST(KaliroProgram, StartsLoadsTheApplicationAndExitsCleanlyWhenItsWindowCloses)
{
    // The program writes below the user's directories; these are the test's own.
    const ProgramProfile profile;
    QProcess kaliro;
    profile.start(kaliro, {QStringLiteral("kaliro://add")});

    QByteArray out;
    ASSERT_TRUE(waitUntil(
        [&] {
            out += kaliro.readAllStandardOutput();
            return out.contains("Main window shown\n") || kaliro.state() == QProcess::NotRunning;
        },
        std::chrono::seconds(60)))
        << out.toStdString();
    ASSERT_TRUE(out.contains("Main window shown\n")) << out.toStdString() << kaliro.readAllStandardError().toStdString();

    kaliro.terminate();
    ASSERT_TRUE(kaliro.waitForFinished(30000));
    out += kaliro.readAllStandardOutput();
    const QByteArray err = kaliro.readAllStandardError();
    EXPECT_EQ(kaliro.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(kaliro.exitCode(), 0) << err.toStdString();
    // Until the application installs its handler, the notice finds nobody to answer it.
    EXPECT_TRUE(out.contains("Notify Shutdown succeeded!\n")
        || err.contains("Notify Shutdown failed: Unable to establish connection on channel: "
                        "'kaliro.channel.kaliro.MessageAppApi.notifyShutdown'.\n"))
        << out.toStdString() << err.toStdString();
}
