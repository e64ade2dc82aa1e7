// The built program as the single instance: later starts hand their link to the running
// one and end with 0 without a window; a killed instance does not block the next start;
// two starts at the same moment leave one instance.
#include "host/app_window.h"
#include "host/dns_guard/dns_leak_guard_linux.h"
#include "host/tests/program_profile.h"
#include "host/channels/windows_host_api_impl.h"
#include "platform/deep_link/app_link_queue.h"
#include "platform/deep_link/send_app_link.h"
#include "platform/deep_link/single_instance.h"

#include "tests/support/test_wait.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLocalSocket>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <unistd.h>

using kaliro::deep_link::SingleInstance;
using kaliro::host::testing::ProgramProfile;
using kaliro::testenv::drainEvents;
using kaliro::testenv::waitUntil;

namespace {

constexpr auto kStartTimeout = std::chrono::seconds(90);
// The trailing newline makes a match wait for the whole line, as output can arrive in pieces.
const QByteArray kShown = "Main window shown\n";
const QByteArray kHandedOver = "Handed over to the running instance\n";

// Reads what the program printed so far.
struct Output {
    QProcess& program;
    QByteArray out;
    const QByteArray& read()
    {
        // Each read empties the process's buffer, so the text is gathered here; a line split
        // between two reads still matches.
        out += program.readAllStandardOutput();
        return out;
    }
};

void stop(QProcess& program)
{
    // A program that has ended already is left alone, so a test can stop both of its processes
    // without knowing which one still runs.
    if (program.state() == QProcess::NotRunning)
        return;
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(30000));
}

QDialog* confirmationDialog()
{
    // A closed dialog can live on as a hidden widget, so only a visible one counts.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QStringLiteral("subscriptionConfirmation") && widget->isVisible())
            return qobject_cast<QDialog*>(widget);
    }
    return nullptr;
}

int confirmationDialogs()
{
    int count = 0;
    // Each comparison adds 0 or 1; unlike confirmationDialog(), this goes through all top-level
    // widgets and so shows a second dialog.
    for (QWidget* widget : QApplication::topLevelWidgets())
        count += widget->objectName() == QStringLiteral("subscriptionConfirmation") && widget->isVisible();
    return count;
}

// This process's resident memory in bytes.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    // The second field counts resident pages: 25600 pages of 4096 bytes are 104857600 bytes, or
    // 100 MiB. A file that cannot be opened gives 0.
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : 0;
}

// The instance runs in this process (the application library included); later starts
// are the built program or connections of the test's own.
class SingleInstanceProgramInProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        // The test process takes the role first; otherwise a program started later would become
        // the instance itself.
        ASSERT_EQ(instance.claim(paths, std::nullopt), SingleInstance::Role::instance);
        project.dataDirectory = QDir(qEnvironmentVariable("KALIRO_BIN_DIR")).filePath(QStringLiteral("data"));
        window = std::make_unique<kaliro::host::AppWindow>(project, hostApi);
        QString error;
        ASSERT_TRUE(window->create(QStringLiteral("Kaliro"), QPoint(10, 10), QSize(1280, 720), &error)) << error.toStdString();
        instance.follow(*window);
        ASSERT_TRUE(waitUntil([&] { return window->isVisible(); }, kStartTimeout));
    }
    void TearDown() override
    {
        // GoogleTest runs this even after a fatal failure in SetUp, when there may be no window
        // yet.
        if (!window || window->isDestroyed())
            return;
        // A bare close leaves the running application's window in existence; it lets go after it
        // has answered the shutdown notice.
        bool answered = false;
        window->notifyShutdown([&] { answered = true; });
        ASSERT_TRUE(waitUntil([&] { return answered; }));
        window->close();
        ASSERT_TRUE(waitUntil([&] { return window->isDestroyed(); }));
    }

    // The order of the members matters: the paths are built from the profile, and the window uses
    // hostApi, so it is declared after it and destroyed before it.
    const ProgramProfile profile;
    const kaliro::deep_link::InstancePaths paths{QDir(profile.runtimeDirectory()).filePath(QStringLiteral("kaliro-instance")),
                                                 QDir(profile.runtimeDirectory()).filePath(QStringLiteral("kaliro-instance.lock"))};
    SingleInstance instance{kaliro::deep_link::appLinkQueue()};
    zuel::WindowsHostApiImpl hostApi{std::make_unique<kaliro::dns_guard::LinuxDnsLeakGuard>()};
    kaliro::embedding::EngineProject project;
    std::unique_ptr<kaliro::host::AppWindow> window;
};

}  // namespace

// Its window hidden as the tray leaves it; the later start is the built program.
TEST_F(SingleInstanceProgramInProcess, ALaterStartHandsItsLinkToTheHiddenWindowAndEndsWith0WithoutAWindow)
{
    window->hide();

    QProcess later;
    profile.start(later, {QStringLiteral("kaliro://install-config?url=http%3A%2F%2F127.0.0.1%3A9%2Fsub&name=Forwarded")});
    // waitForFinished() would block this thread, and the instance and the window that take the
    // link live on it.
    ASSERT_TRUE(waitUntil([&] { return later.state() == QProcess::NotRunning; }, kStartTimeout));
    const QByteArray out = later.readAllStandardOutput();
    EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(later.exitCode(), 0) << later.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains(kHandedOver)) << out.toStdString();
    EXPECT_FALSE(out.contains(kShown)) << out.toStdString();

    ASSERT_TRUE(waitUntil([&] { return window->isVisible(); }));
    // The application has the link: it asks before adding the subscription.
    ASSERT_TRUE(waitUntil([] { return confirmationDialog() != nullptr; }));
    QDialog* dialog = confirmationDialog();
    const auto* address = dialog->findChild<QPlainTextEdit*>(QStringLiteral("subscriptionAddress"));
    ASSERT_NE(address, nullptr);
    // The percent-escapes of the url parameter must arrive decoded, %3A as a colon and %2F as a
    // slash.
    EXPECT_EQ(address->toPlainText(), QStringLiteral("http://127.0.0.1:9/sub"));
    dialog->reject();
}

// Any local program can send links: 700 of them within 6 s, each over a connection of
// its own as later starts make, leave one confirmation open; a start whose link is too
// long to carry says so instead of reporting a hand-over.
TEST_F(SingleInstanceProgramInProcess, AFloodOfLinksOpensOneConfirmation)
{
    constexpr int kLinks = 700;
    constexpr auto kSpan = std::chrono::seconds(6);
    std::atomic<bool> finished{false};
    std::atomic<int> refused{0};
    const qint64 before = residentBytes();
    // The senders need a thread of their own because they block while they connect and wait, and
    // this thread must go on handling events for the instance to answer them.
    std::thread flood([&] {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kLinks; ++i) {
            // The division works in whole seconds, so the links come in bursts: 0 to 116 are due
            // at once, 117 (702 / 700) after 1 s, and the last, 699 (4194 / 700), after 5 s.
            std::this_thread::sleep_until(start + kSpan * i / kLinks);
            QLocalSocket socket;
            socket.connectToServer(paths.socket);
            if (!socket.waitForConnected(5000))
                continue;
            // The number makes each address different, so a single confirmation cannot come from
            // equal links being merged.
            const std::string link = "kaliro://install-config?url=http%3A%2F%2F127.0.0.1%3A9%2Fsub" + std::to_string(i);
            refused += kaliro::deep_link::SendAppLink(socket, link, std::chrono::seconds(5)) == kaliro::deep_link::HandOver::refused;
        }
        finished = true;
    });
    int mostOpen = 0;
    while (!finished) {
        // Sampled between short rounds of events, since a second dialog could open and close again
        // before the end.
        mostOpen = std::max(mostOpen, confirmationDialogs());
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    flood.join();
    drainEvents(50);
    mostOpen = std::max(mostOpen, confirmationDialogs());
    // Memory growth and refusals are printed, not checked.
    const qint64 grown = residentBytes() - before;
    std::printf("%d links in %lld s: %d refused, at most %d confirmation(s) open, resident memory grown by %.1f MB\n", kLinks,
                static_cast<long long>(kSpan.count()), refused.load(), mostOpen, double(grown) / (1024 * 1024));
    EXPECT_EQ(mostOpen, 1);
    EXPECT_EQ(confirmationDialogs(), 1);

    QProcess later;
    // The prefix has 19 characters, so the link is 65555 long, 19 over 64 KiB. The program still
    // ends with 0; its error output tells of the refusal.
    profile.start(later, {QStringLiteral("kaliro://add/sub://") + QString(64 * 1024, u'x')});
    ASSERT_TRUE(waitUntil([&] { return later.state() == QProcess::NotRunning; }, kStartTimeout));
    EXPECT_EQ(later.exitCode(), 0);
    EXPECT_FALSE(later.readAllStandardOutput().contains(kHandedOver));
    EXPECT_TRUE(later.readAllStandardError().contains("longer than 64 KiB"));

    // Also catches a confirmation that opens after the previous one was rejected.
    while (QDialog* dialog = confirmationDialog()) {
        dialog->reject();
        drainEvents();
    }
}

TEST(SingleInstanceProgram, AKilledInstanceDoesNotBlockTheNextStart)
{
    const ProgramProfile profile;
    QProcess first;
    profile.start(first);
    Output firstOut{first, {}};
    ASSERT_TRUE(waitUntil([&] { return firstOut.read().contains(kShown); }, kStartTimeout));
    // kill() sends SIGKILL, which leaves the program no chance to clean up; the check on the
    // socket file proves that the next start meets the leftover.
    first.kill();
    ASSERT_TRUE(first.waitForFinished(30000));
    EXPECT_TRUE(QFile::exists(QDir(profile.runtimeDirectory()).filePath(QStringLiteral("kaliro-instance"))))
        << "a killed instance leaves its socket";

    QProcess next;
    profile.start(next, {QStringLiteral("kaliro://add")});
    Output nextOut{next, {}};
    // A start that ends early stops the wait at once, and the check after it then fails with the
    // program's output instead of a long timeout.
    EXPECT_TRUE(waitUntil([&] { return nextOut.read().contains(kShown) || next.state() == QProcess::NotRunning; }, kStartTimeout));
    EXPECT_TRUE(nextOut.read().contains(kShown)) << nextOut.out.toStdString() << next.readAllStandardError().toStdString();
    stop(next);
}

TEST(SingleInstanceProgram, TwoStartsAtTheSameMomentLeaveOneInstance)
{
    // Both programs share one profile and so compete for the same runtime directory; start() waits
    // only until the process runs, not for its window.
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
    // Fails both when two windows are shown and when none is.
    EXPECT_NE(aShown, bShown) << "a: " << aOut.out.toStdString() << "\nb: " << bOut.out.toStdString();
    QProcess& handedOver = aShown ? b : a;
    EXPECT_EQ(handedOver.state(), QProcess::NotRunning);
    EXPECT_EQ(handedOver.exitCode(), 0);
    EXPECT_TRUE((aShown ? bOut : aOut).read().contains(kHandedOver));
    stop(a);
    stop(b);
}
