// The built program as the single instance: later starts hand their link to the running
// one and end with 0 without a window; a killed instance does not block the next start;
// two starts at the same moment leave one instance.
#include "host/app_window.h"
#include "host/dns_leak_guard_linux.h"
#include "host/tests/program_profile.h"
#include "host/windows_host_api_impl.h"
#include "platform/deep_link/app_link_queue.h"
#include "platform/deep_link/single_instance.h"

#include "tests/support/test_wait.h"

#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using kaliro::deep_link::SingleInstance;
using kaliro::host::testing::ProgramProfile;
using kaliro::testenv::waitUntil;

namespace {

constexpr auto kStartTimeout = std::chrono::seconds(90);
const QByteArray kShown = "Main window shown\n";
const QByteArray kHandedOver = "Handed over to the running instance\n";

// Reads what the program printed so far.
struct Output {
    QProcess& program;
    QByteArray out;
    const QByteArray& read()
    {
        out += program.readAllStandardOutput();
        return out;
    }
};

void stop(QProcess& program)
{
    if (program.state() == QProcess::NotRunning)
        return;
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(30000));
}

QDialog* confirmationDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QStringLiteral("subscriptionConfirmation") && widget->isVisible())
            return qobject_cast<QDialog*>(widget);
    }
    return nullptr;
}

}  // namespace

// The instance runs in this process (the application library included), its window hidden
// as the tray leaves it; the later start is the built program.
TEST(SingleInstanceProgram, ALaterStartHandsItsLinkToTheHiddenWindowAndEndsWith0WithoutAWindow)
{
    QStandardPaths::setTestModeEnabled(true);
    const ProgramProfile profile;
    const QDir runtime(profile.runtimeDirectory());
    SingleInstance instance(kaliro::deep_link::appLinkQueue());
    ASSERT_EQ(instance.claim(kaliro::deep_link::InstancePaths{runtime.filePath(QStringLiteral("kaliro-instance")),
                                                              runtime.filePath(QStringLiteral("kaliro-instance.lock"))},
                             std::nullopt),
              SingleInstance::Role::instance);

    zuel::WindowsHostApiImpl hostApi(std::make_unique<zuel::LinuxDnsLeakGuard>());
    kaliro::embedding::EngineProject project;
    project.dataDirectory = QDir(qEnvironmentVariable("KALIRO_BIN_DIR")).filePath(QStringLiteral("data"));
    kaliro::host::AppWindow window(project, hostApi);
    QString error;
    ASSERT_TRUE(window.create(QStringLiteral("Kaliro"), QPoint(10, 10), QSize(1280, 720), &error)) << error.toStdString();
    instance.follow(window);
    ASSERT_TRUE(waitUntil([&] { return window.isVisible(); }, kStartTimeout));
    window.hide();

    QProcess later;
    profile.start(later, {QStringLiteral("kaliro://install-config?url=http%3A%2F%2F127.0.0.1%3A9%2Fsub&name=Forwarded")});
    ASSERT_TRUE(waitUntil([&] { return later.state() == QProcess::NotRunning; }, kStartTimeout));
    const QByteArray out = later.readAllStandardOutput();
    EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(later.exitCode(), 0) << later.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains(kHandedOver)) << out.toStdString();
    EXPECT_FALSE(out.contains(kShown)) << out.toStdString();

    ASSERT_TRUE(waitUntil([&] { return window.isVisible(); }));
    // The application has the link: it asks before adding the subscription.
    ASSERT_TRUE(waitUntil([] { return confirmationDialog() != nullptr; }));
    QDialog* dialog = confirmationDialog();
    const auto* address = dialog->findChild<QPlainTextEdit*>(QStringLiteral("subscriptionAddress"));
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(address->toPlainText(), QStringLiteral("http://127.0.0.1:9/sub"));
    dialog->reject();

    bool answered = false;
    window.notifyShutdown([&] { answered = true; });
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    window.close();
    ASSERT_TRUE(waitUntil([&] { return window.isDestroyed(); }));
}

TEST(SingleInstanceProgram, AKilledInstanceDoesNotBlockTheNextStart)
{
    const ProgramProfile profile;
    QProcess first;
    profile.start(first);
    Output firstOut{first, {}};
    ASSERT_TRUE(waitUntil([&] { return firstOut.read().contains(kShown); }, kStartTimeout));
    first.kill();
    ASSERT_TRUE(first.waitForFinished(30000));
    EXPECT_TRUE(QFile::exists(QDir(profile.runtimeDirectory()).filePath(QStringLiteral("kaliro-instance"))))
        << "a killed instance leaves its socket";

    QProcess next;
    profile.start(next, {QStringLiteral("kaliro://add")});
    Output nextOut{next, {}};
    EXPECT_TRUE(waitUntil([&] { return nextOut.read().contains(kShown) || next.state() == QProcess::NotRunning; }, kStartTimeout));
    EXPECT_TRUE(nextOut.read().contains(kShown)) << nextOut.out.toStdString() << next.readAllStandardError().toStdString();
    stop(next);
}

TEST(SingleInstanceProgram, TwoStartsAtTheSameMomentLeaveOneInstance)
{
    const ProgramProfile profile;
    QProcess a;
    QProcess b;
    profile.start(a, {QStringLiteral("kaliro://add/a")});
    profile.start(b, {QStringLiteral("kaliro://add/b")});
    Output aOut{a, {}};
    Output bOut{b, {}};
    // One shows its window; the other hands its start over and ends.
    const auto settled = [&](QProcess& p, Output& o) { return o.read().contains(kShown) || p.state() == QProcess::NotRunning; };
    ASSERT_TRUE(waitUntil([&] { return settled(a, aOut) && settled(b, bOut); }, kStartTimeout));
    const bool aShown = aOut.read().contains(kShown);
    const bool bShown = bOut.read().contains(kShown);
    EXPECT_NE(aShown, bShown) << "a: " << aOut.out.toStdString() << "\nb: " << bOut.out.toStdString();
    QProcess& handedOver = aShown ? b : a;
    EXPECT_EQ(handedOver.state(), QProcess::NotRunning);
    EXPECT_EQ(handedOver.exitCode(), 0);
    EXPECT_TRUE((aShown ? bOut : aOut).read().contains(kHandedOver));
    stop(a);
    stop(b);
}
