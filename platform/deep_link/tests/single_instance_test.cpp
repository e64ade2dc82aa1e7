/*
 * Plays several starts of the program against one temporary socket and lock path. The first start
 * claims the instance role on the test's thread and follows a window; later starts run on threads
 * of their own and hand their link to it over the socket. Each side has its own queue, so a test
 * can tell where a link ended up. The test's thread must keep its event loop running while a later
 * start waits, because the first instance answers from that loop.
 */
#include "platform/deep_link/app_link_queue.h"
#include "platform/deep_link/single_instance.h"

#include "tests/support/test_wait.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace kaliro::deep_link;
using kaliro::testenv::drainEvents;
using kaliro::testenv::waitUntil;
using Role = SingleInstance::Role;

namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running without a usable directory.
    void SetUp() override { ASSERT_TRUE(m_runtime.isValid()); }

    InstancePaths paths() const
    {
        return {m_runtime.filePath(QStringLiteral("kaliro-instance")), m_runtime.filePath(QStringLiteral("kaliro-instance.lock"))};
    }

    // A later start of the program, as its own thread: its blocking wait for the
    // acknowledgement needs this thread's event loop to answer.
    Role startAgain(const std::optional<std::string>& link, AppLinkQueue& itsQueue, bool* linkRefused = nullptr)
    {
        // The lambda captures the arguments by reference, which holds because the result is
        // collected before this function returns. The later instance is created, used and
        // destroyed on the same thread.
        std::future<std::pair<Role, bool>> role = std::async(std::launch::async, [&] {
            SingleInstance later(itsQueue);
            const Role claimed = later.claim(paths(), link);
            return std::pair(claimed, later.linkRefused());
        });
        // Polls with a zero wait so that events are handled between the polls. Calling get()
        // straight away would block the very thread that has to send the acknowledgement.
        EXPECT_TRUE(waitUntil([&] { return role.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        const auto [claimed, refused] = role.get();
        if (linkRefused)
            *linkRefused = refused;
        return claimed;
    }

private:
    QTemporaryDir m_runtime;
};

}  // namespace

TEST_F(SingleInstanceTest, ALaterStartHandsItsLinkOverAndBringsTheWindowBack)
{
    AppLinkQueue queue;
    SingleInstance first(queue);
    ASSERT_EQ(first.claim(paths(), "kaliro://install-config?url=first"), Role::instance) << first.note().toStdString();
    // A first start puts its own link into its queue during claim, so it can be taken without
    // running the event loop.
    EXPECT_EQ(queue.take(), "kaliro://install-config?url=first") << "the first start's own link";

    const struct {
        const char* what;
        Qt::WindowStates state;
        bool shown;
    } windows[] = {
        {"hidden", Qt::WindowNoState, false},
        {"minimised", Qt::WindowMinimized, true},
        {"maximised, then minimised", Qt::WindowMaximized | Qt::WindowMinimized, true},
    };
    for (const auto& w : windows) {
        // Each round's window is destroyed at the end of the round while the first instance lives
        // on, so the instance outlasts a window it followed.
        QWidget window;
        window.setWindowState(w.state);
        if (w.shown)
            window.show();
        first.follow(window);

        AppLinkQueue laterQueue;
        EXPECT_EQ(startAgain("kaliro://add/sub://x", laterQueue), Role::handedOver) << w.what;
        // The later start must not keep a copy of a link it has handed over, or the link would be
        // handled twice.
        EXPECT_TRUE(laterQueue.empty()) << w.what;
        ASSERT_TRUE(waitUntil([&] { return !queue.empty(); })) << w.what;
        EXPECT_EQ(queue.take(), "kaliro://add/sub://x") << w.what;
        EXPECT_TRUE(window.isVisible()) << w.what;
        EXPECT_FALSE(window.isMinimized()) << w.what;
        // Only the minimised state may be cleared: a window that was maximised and minimised comes
        // back maximised, the other two do not.
        EXPECT_EQ(window.isMaximized(), bool(w.state & Qt::WindowMaximized)) << w.what;
    }

    // A start without a link only brings the window back.
    QWidget window;
    first.follow(window);
    AppLinkQueue laterQueue;
    EXPECT_EQ(startAgain(std::nullopt, laterQueue), Role::handedOver);
    // The later start can return before the window is shown, so this waits instead of checking at
    // once.
    ASSERT_TRUE(waitUntil([&] { return window.isVisible(); }));
    EXPECT_TRUE(queue.empty());
}

// Links are kept from the socket's first moment; a start is acknowledged only when its
// link was taken, so that it never reports a hand-over of a lost link.
TEST_F(SingleInstanceTest, AStartIsAcknowledgedOnlyWhenItsLinkIsKept)
{
    AppLinkQueue queue;
    SingleInstance first(queue);
    ASSERT_EQ(first.claim(paths(), std::nullopt), Role::instance) << first.note().toStdString();
    AppLinkQueue laterQueue;
    // Starts as true so that the false expected below proves the value was really written.
    bool refused = true;
    EXPECT_EQ(startAgain("kaliro://add/early", laterQueue, &refused), Role::handedOver);
    EXPECT_FALSE(refused);
    EXPECT_EQ(queue.take(), "kaliro://add/early") << "kept before any window follows";

    // Fills the queue to its bound, so that one more link has no room.
    while (queue.size() < AppLinkQueue::kMaxKeptLinks)
        queue.push("kaliro://add/waiting");
    const struct {
        const char* what;
        std::optional<std::string> link;
        bool refused;
    } starts[] = {
        {"no room for the link", "kaliro://add/one-too-many", true},
        {"a link too long to carry", "kaliro://add/" + std::string(64 * 1024, 'x'), true},
        {"no link: only the window is wanted", std::nullopt, false},
    };
    // The role is handedOver in every row, since the running instance was reached; a lost link is
    // reported only through the refused flag. The queue size must stay at the bound, so no waiting
    // link is pushed out for a new one.
    for (const auto& start : starts) {
        EXPECT_EQ(startAgain(start.link, laterQueue, &refused), Role::handedOver) << start.what;
        EXPECT_EQ(refused, start.refused) << start.what;
        EXPECT_EQ(queue.size(), AppLinkQueue::kMaxKeptLinks) << start.what;
    }
}

TEST_F(SingleInstanceTest, AFloodOfStartsRaisesTheWindowAtMostOnceASecond)
{
    AppLinkQueue queue;
    SingleInstance first(queue);
    ASSERT_EQ(first.claim(paths(), std::nullopt), Role::instance) << first.note().toStdString();
    QWidget window;
    first.follow(window);
    AppLinkQueue laterQueue;
    // Taken before the first raise, so the time measured from here is never shorter than the time
    // since that raise. If it is still below the interval, the second start surely came too soon
    // to raise the window.
    const auto beforeRaise = std::chrono::steady_clock::now();
    EXPECT_EQ(startAgain(std::nullopt, laterQueue), Role::handedOver);
    ASSERT_TRUE(waitUntil([&] { return window.isVisible(); }));

    // Hidden again so that a second raise would be visible to the check.
    window.hide();
    EXPECT_EQ(startAgain("kaliro://add/soon-after", laterQueue), Role::handedOver);
    drainEvents();
    // Only checkable when this machine was quick enough to start again within the second.
    if (std::chrono::steady_clock::now() - beforeRaise < SingleInstance::kMinRaiseInterval) {
        EXPECT_FALSE(window.isVisible()) << "raised again within a second";
    }
    EXPECT_EQ(queue.take(), "kaliro://add/soon-after") << "the link is kept all the same";

    // Sleeping for the whole interval is enough, as the last raise happened before the sleep
    // began.
    std::this_thread::sleep_for(SingleInstance::kMinRaiseInterval);
    EXPECT_EQ(startAgain(std::nullopt, laterQueue), Role::handedOver);
    EXPECT_TRUE(waitUntil([&] { return window.isVisible(); })) << "a second later it is raised again";
}

TEST_F(SingleInstanceTest, TakesOverTheSocketOfADeadInstance)
{
    // What a killed instance leaves: the socket file, with nobody listening.
    const QByteArray path = QFile::encodeName(paths().socket);
    // Binding creates the socket file, and closing the descriptor does not remove it, which leaves
    // a path that exists but refuses connections.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path is copied without its terminating zero, which the zeroed structure supplies; it
    // must therefore be shorter than sun_path.
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(paths().socket));

    AppLinkQueue queue;
    SingleInstance instance(queue);
    ASSERT_EQ(instance.claim(paths(), std::nullopt), Role::instance) << instance.note().toStdString();
    QWidget window;
    instance.follow(window);
    AppLinkQueue laterQueue;
    EXPECT_EQ(startAgain("kaliro://add", laterQueue), Role::handedOver);
    ASSERT_TRUE(waitUntil([&] { return !queue.empty(); }));
    EXPECT_EQ(queue.take(), "kaliro://add");
}

TEST_F(SingleInstanceTest, WithoutAPrivateDirectoryTheStartRunsUnguardedWithItsLink)
{
    AppLinkQueue queue;
    SingleInstance instance(queue);
    // Without paths there is no socket or lock to use, so the start keeps its link in its own
    // queue and gives the reason in its note.
    EXPECT_EQ(instance.claim(std::nullopt, "kaliro://add"), Role::unguarded);
    EXPECT_FALSE(instance.note().isEmpty());
    EXPECT_EQ(queue.take(), "kaliro://add");
}

TEST(LinkArgument, IsTheFirstArgumentOfTheKaliroScheme)
{
    // The scheme matches in any letter case, the first match wins, and the link is returned as it
    // was typed.
    EXPECT_EQ(linkArgument({"kaliro", "--verbose", "KALIRO://add", "kaliro://second"}), "KALIRO://add");
    EXPECT_EQ(linkArgument({"kaliro", "https://example.com"}), std::nullopt);
    EXPECT_EQ(linkArgument({"kaliro://not-an-argument"}), std::nullopt) << "the program path is not an argument";
    EXPECT_EQ(linkArgument({"kaliro", "kaliro", "kal"}), std::nullopt) << "the scheme needs its colon";
}
