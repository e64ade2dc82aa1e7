#include "host/app_window.h"

#include "host/dns_guard/dns_leak_guard_linux.h"
#include "host/tests/host_channel_test_support.h"
#include "host/channels/windows_host_api_impl.h"
#include "platform/embedding/channel_names.h"

#include <QDir>

#include <algorithm>
#include <QWidget>
#include <QSignalSpy>
#include <QStandardPaths>

using namespace kaliro::embedding;
using namespace kaliro::host::testing;
using kaliro::testenv::waitUntil;

namespace {

EngineProject builtProject()
{
    EngineProject project;
    project.dataDirectory = QDir(qEnvironmentVariable("KALIRO_BIN_DIR")).filePath(QStringLiteral("data"));
    return project;
}

}  // namespace

TEST(AppWindow, ShowsTheApplicationsRootViewAndShutsDownWhenClosed)
{
    // The application runs in this process; its files go to the test locations.
    QStandardPaths::setTestModeEnabled(true);
    zuel::WindowsHostApiImpl hostApi(std::make_unique<kaliro::dns_guard::LinuxDnsLeakGuard>());
    kaliro::host::AppWindow window(builtProject(), hostApi);
    QString error;
    ASSERT_TRUE(window.create(QStringLiteral("Kaliro"), QPoint(10, 10), QSize(1280, 720), &error)) << error.toStdString();
    EXPECT_FALSE(window.isVisible()) << "hidden until the application has set its root view";

    ASSERT_TRUE(waitUntil([&] { return window.isVisible(); }));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Kaliro"));
    EXPECT_EQ(window.size(), QSize(800, 600));  // the application's start-up sets its stored size, 800 x 600 by default
    // The application's root, showing its shell with the navigation.
    ASSERT_NE(window.findChild<QWidget*>(QStringLiteral("appRoot")), nullptr);
    EXPECT_NE(window.findChild<QWidget*>(QStringLiteral("navigationControl")), nullptr);

    // The elevation check plugin is registered, and it answers as the host does.
    BinaryMessenger& messenger = window.engine()->messenger();
    const ChannelValue plugin = decoded(ask(messenger, channelName("elvo_windows.ElvoWindowsApi.isRunningAsAdmin"), encoded(nullptr)));
    const ChannelValue host = decoded(ask(messenger, channelName("kaliro.WindowsHostApi.isRunningAsAdmin"), encoded(nullptr)));
    EXPECT_EQ(plugin, host);
    EXPECT_TRUE(plugin.as<ChannelList>().at(0).is<bool>());
    const std::vector<std::string> plugins = window.engine()->pluginRegistry().pluginNames();
    EXPECT_NE(std::find(plugins.begin(), plugins.end(), "ElvoWindowsPluginCApi"), plugins.end());

    // The running application keeps its window on a close request (it goes to the tray,
    // or is minimised where there is none). At the session's end it lets go, and the
    // host's close then ends it.
    QSignalSpy destroyed(&window, &kaliro::host::AppWindow::windowDestroyed);
    window.close();
    QCoreApplication::processEvents();
    EXPECT_EQ(destroyed.count(), 0);
    bool answered = false;
    window.notifyShutdown([&] { answered = true; });
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    window.close();
    ASSERT_TRUE(waitUntil([&] { return destroyed.count() == 1; }));
    EXPECT_EQ(window.engine(), nullptr);
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("appRoot")), nullptr);

    bool done = false;
    window.notifyShutdown([&] { done = true; });
    EXPECT_TRUE(done) << "no notice after the engine has shut down";
}

TEST(AppWindow, FailsWithoutTheApplicationLibrary)
{
    zuel::WindowsHostApiImpl hostApi(std::make_unique<kaliro::dns_guard::LinuxDnsLeakGuard>());
    EngineProject project;
    project.dataDirectory = QStringLiteral("/nonexistent/data");
    kaliro::host::AppWindow window(project, hostApi);
    QString error;
    EXPECT_FALSE(window.create(QStringLiteral("Kaliro"), QPoint(10, 10), QSize(1280, 720), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("app.so"))) << error.toStdString();
    EXPECT_FALSE(window.isVisible());
}
