/*
 * Checks the byte form in which a link travels between two starts, and how the server treats
 * clients that break it. The first test feeds whole, cut and oversized byte strings straight to
 * the frame reader and compares status and link. The second listens on a socket in a temporary
 * directory, connects real local clients, and waits for each to be disconnected before it looks at
 * the signal count and the queue.
 */
#include "platform/deep_link/app_link_frame.h"
#include "platform/deep_link/app_link_queue.h"
#include "platform/deep_link/app_link_server.h"

#include "tests/support/test_wait.h"

#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace kaliro::deep_link;
using kaliro::testenv::waitUntil;

namespace {

// Builds the four length bytes of a frame with no link after them, most significant byte first:
// 258 gives 00 01 02 as the last three bytes after a 00.
QByteArray lengthOnly(quint32 size)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(size, bytes.data());
    return bytes;
}

}  // namespace

TEST(AppLinkFrame, ReadsWhatItWritesAndRefusesWhatIsOutOfBounds)
{
    using Status = AppLinkFrameRead::Status;
    const std::string link = "kaliro://add/sub://aHR0cHM6Ly9leGFtcGxlLmNvbQ";
    const QByteArray frame = encodeAppLinkFrame(link);
    // Complete does not imply a link, so status and link are compared separately. Missing bytes
    // give incomplete, which more data can still mend; malformed is final. The last row holds four
    // bytes only, so an excessive length must be refused before any of the link arrives.
    const struct {
        const char* what;
        QByteArray received;
        Status status;
        std::optional<std::string> link;
    } cases[] = {
        {"a whole frame", frame, Status::complete, link},
        {"no link", encodeAppLinkFrame(std::nullopt), Status::complete, std::nullopt},
        {"a link too long to carry goes as none", encodeAppLinkFrame(std::string(kMaxLinkBytes + 1, 'a')), Status::complete, std::nullopt},
        {"part of the length", frame.left(3), Status::incomplete, std::nullopt},
        {"part of the link", frame.left(frame.size() - 1), Status::incomplete, std::nullopt},
        {"bytes after the frame", frame + "x", Status::malformed, std::nullopt},
        {"a length beyond the bound", lengthOnly(quint32(kMaxLinkBytes) + 1), Status::malformed, std::nullopt},
    };
    for (const auto& c : cases) {
        const AppLinkFrameRead read = readAppLinkFrame(c.received);
        EXPECT_EQ(read.status, c.status) << c.what;
        EXPECT_EQ(read.link, c.link) << c.what;
    }
}

// Connections that do not keep to the frame are dropped without a forwarded start.
TEST(AppLinkServer, DropsMalformedAndSilentConnections)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    AppLinkQueue queue;
    AppLinkServer server(queue, std::chrono::milliseconds(50));
    ASSERT_TRUE(server.listen(runtime.filePath(QStringLiteral("instance"))));
    QSignalSpy forwarded(&server, &AppLinkServer::startForwarded);

    // The first client announces one byte more than the bound; the second writes nothing, so only
    // the server's 50 ms limit can end its connection.
    for (const QByteArray& sent : {lengthOnly(quint32(kMaxLinkBytes) + 1), QByteArray()}) {
        QLocalSocket client;
        client.connectToServer(server.socketPath());
        ASSERT_TRUE(client.waitForConnected(5000));
        client.write(sent);
        client.flush();
        ASSERT_TRUE(waitUntil([&] { return client.state() == QLocalSocket::UnconnectedState; }));
        EXPECT_EQ(client.readAll(), QByteArray()) << "no acknowledgement";
    }
    EXPECT_EQ(forwarded.count(), 0);
    EXPECT_TRUE(queue.empty());
}
