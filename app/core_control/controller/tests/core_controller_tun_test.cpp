#include "app/core_control/controller/tests/controller_fixture.h"

#include <QFileInfo>

#include <net/if.h>
#include <unistd.h>

using namespace kaliro;
using namespace kaliro::core_control;
using namespace kaliro::core_control::testing;
using testenv::waitUntil;

// Run as root, the core creates its TUN device and the host is asked to block DNS
// outside that very interface, found by its name among the system's; disconnecting
// undoes the block and the device goes with the run.
TEST_F(CoreControllerTest, TunRunBlocksDnsOutsideTheCoreDevice)
{
    if (geteuid() != 0 || !QFileInfo::exists(QStringLiteral("/dev/net/tun")))
        GTEST_SKIP() << "needs root and /dev/net/tun";
    interfaceIndex = {};
    prefs.setInboundMode(InboundMode::tun);
    makeController();
    ProxyStateController& state = makeProxyState();
    ASSERT_TRUE(waitForStatus(ZuelStatus::disconnected));

    state.add(ConnectEvent{});
    ASSERT_TRUE(waitUntil([&] { return controller->status() == ZuelStatus::connected || !reports.empty(); }));
    const unsigned device = if_nametoindex("zueltun");
    if (device == 0)
        GTEST_SKIP() << "the development core could not create its TUN device here";
    ASSERT_TRUE(waitUntil([&] { return controller->dnsBlocked(); }));
    ASSERT_EQ(host.count(RecordingHost::kDisableDns), 1u);
    EXPECT_EQ(host.requests[RecordingHost::kDisableDns].front(), ChannelValue(ChannelList{std::int64_t{device}}));

    state.add(DisconnectEvent{});
    ASSERT_TRUE(waitForStatus(ZuelStatus::disconnected));
    ASSERT_TRUE(waitUntil([&] { return !controller->dnsBlocked(); }));
    EXPECT_EQ(host.count(RecordingHost::kUndoDisableDns), 1u);
    EXPECT_EQ(if_nametoindex("zueltun"), 0u);
}
