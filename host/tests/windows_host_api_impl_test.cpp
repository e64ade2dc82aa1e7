/*
 * Runs the host API implementation over replaceable DNS guards and checks what its callers get
 * back. Valid indices reach the guard, while one beyond 32 bits is refused before it can change
 * the block. An exception from the guard comes back as an error value, and the elevation answer is
 * taken from an injected function.
 */
#include "host/channels/windows_host_api_impl.h"

#include "host/dns_guard/dns_leak_guard_linux.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kaliro::embedding;

namespace {

struct FailingGuard final : kaliro::dns_guard::DnsLeakGuard {
    void disableDNS(std::int64_t) override { throw std::runtime_error("FwpmProviderAdd0Access is denied.\r\n"); }
    void undoDisableDNS() override {}
};

}  // namespace

TEST(LinuxDnsLeakGuard, KeepsTheLatestRequestedBlock)
{
    auto guard = std::make_unique<kaliro::dns_guard::LinuxDnsLeakGuard>();
    // The API takes ownership of the guard, so this raw pointer is good only as long as the API
    // lives.
    auto* state = guard.get();
    zuel::WindowsHostApiImpl api(std::move(guard));

    EXPECT_FALSE(api.undoDisableDNS().has_value()) << "undo without a block succeeds";
    EXPECT_FALSE(state->blockedOutsideInterface().has_value());

    EXPECT_FALSE(api.disableDNS(7).has_value());
    EXPECT_FALSE(api.disableDNS(12).has_value());
    EXPECT_EQ(state->blockedOutsideInterface(), 12u) << "a second block replaces the first";

    // 2^32 + 9 is 4294967305; cut to 32 bits it would pass as interface 9.
    EXPECT_EQ(api.disableDNS((std::int64_t{1} << 32) + 9),
              zuel::ChannelError("invalid-argument", "Invalid interface index: 4294967305", nullptr));
    EXPECT_EQ(state->blockedOutsideInterface(), 12u) << "a refused index leaves the block as it was";

    EXPECT_FALSE(api.undoDisableDNS().has_value());
    EXPECT_FALSE(state->blockedOutsideInterface().has_value());
}

TEST(WindowsHostApiImpl, GuardFailureBecomesAnErrorWhoseCodeIsItsText)
{
    zuel::WindowsHostApiImpl api(std::make_unique<FailingGuard>());
    const ChannelStatus status = api.disableDNS(3);
    ASSERT_TRUE(status.has_value());
    // The exception's text becomes the code, line break included, and the message stays empty.
    EXPECT_EQ(*status, zuel::ChannelError("FwpmProviderAdd0Access is denied.\r\n", "", nullptr));
}

TEST(WindowsHostApiImpl, AnswersTheInjectedElevation)
{
    for (bool elevated : {false, true}) {
        zuel::WindowsHostApiImpl api(std::make_unique<kaliro::dns_guard::LinuxDnsLeakGuard>(), [elevated] { return elevated; });
        EXPECT_EQ(std::get<bool>(api.isRunningAsAdmin()), elevated);
    }
}
