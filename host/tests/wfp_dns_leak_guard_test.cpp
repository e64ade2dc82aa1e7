/*
 * Drives the Windows DNS guard through the host API against a recording engine, so it needs no
 * real filtering platform. Each table row runs one or more calls on a fresh engine; afterwards the
 * last result, the open session's contents and the number of freed app ids are compared with what
 * the row expects.
 */
#include "host/dns_guard/dns_guard_records.h"
#include "host/tests/recording_filtering_engine.h"
#include "host/dns_guard/wfp_dns_leak_guard.h"
#include "host/channels/windows_host_api_impl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>

using namespace kaliro::embedding;
using kaliro::host::testing::RecordingFilteringEngine;
using Call = RecordingFilteringEngine::Call;

namespace {

constexpr std::uint32_t kDenied = RecordingFilteringEngine::kAccessDenied;

zuel::ChannelError guardError(const char* text)
{
    // The guard's text travels in the error's code field; the message is empty and the details are
    // null.
    return zuel::ChannelError(text, "", nullptr);
}

constexpr kaliro::dns_guard::FilteringGuid kProviderKey{0xF767313D, 0x67B0, 0x4BB0, {0xAD, 0x4A, 0x1D, 0x9A, 0x08, 0x66, 0x4C, 0x11}};
constexpr kaliro::dns_guard::FilteringGuid kSublayerKey{0xC84DC26E, 0x7500, 0x45AE, {0x8C, 0xDF, 0x5B, 0x69, 0xCC, 0x4D, 0x10, 0x52}};

// The one open session holds the IPv4 and IPv6 filters that block port 53 of every other
// program outside `interfaceIndex`, and the provider and sublayer unless those were there
// already.
void expectBlockOutside(const RecordingFilteringEngine& engine, std::uint32_t interfaceIndex, bool addedProviderAndSublayer)
{
    // A fatal assertion leaves only this helper; the test goes on with the app id check and the
    // next row.
    ASSERT_EQ(engine.openSessions().size(), 1u);
    const RecordingFilteringEngine::Session& session = engine.openSessions().begin()->second;
    EXPECT_EQ(session.record.name, L"Kaliro Disable Default DNS Provider Session");
    EXPECT_TRUE(session.record.dynamic) << "the block must end with the process";
    EXPECT_EQ(session.record.transactionWaitMs, 5000u);
    EXPECT_TRUE(session.committed);

    // A provider or sublayer that was there already is not recorded, because its add call returned
    // a code.
    ASSERT_EQ(session.providers.size(), addedProviderAndSublayer ? 1u : 0u);
    ASSERT_EQ(session.sublayers.size(), session.providers.size());
    if (addedProviderAndSublayer) {
        EXPECT_EQ(session.providers[0].key, kProviderKey);
        EXPECT_EQ(session.providers[0].name, L"Kaliro Disable Default DNS Provider");
        EXPECT_EQ(session.sublayers[0].key, kSublayerKey);
        EXPECT_EQ(session.sublayers[0].name, L"Kaliro Disable Default DNS Sublayer");
        EXPECT_EQ(session.sublayers[0].providerKey, kProviderKey);
        EXPECT_EQ(session.sublayers[0].weight, 0);
    }

    ASSERT_EQ(session.filters.size(), 2u);
    EXPECT_EQ(session.filters[0].layer, kaliro::dns_guard::FilteringLayer::aleAuthConnectV4);
    EXPECT_EQ(session.filters[1].layer, kaliro::dns_guard::FilteringLayer::aleAuthConnectV6);
    // Both address families must carry the same rule, apart from the layer checked above.
    for (const kaliro::dns_guard::FilterRecord& filter : session.filters) {
        EXPECT_EQ(filter.name, L"kaliro block default dns nameserver");
        EXPECT_EQ(filter.description, filter.name);
        EXPECT_EQ(filter.providerKey, kProviderKey);
        EXPECT_EQ(filter.subLayerKey, kSublayerKey);
        EXPECT_EQ(filter.action, kaliro::dns_guard::FilteringAction::block);
        ASSERT_EQ(filter.conditions.size(), 3u);
        // The platform joins conditions on different fields with AND. For interface 7, another
        // program's traffic to port 53 on interface 4 meets all three and is blocked; on interface
        // 7 the third fails, and for this program the second fails.
        EXPECT_EQ(filter.conditions[0], (kaliro::dns_guard::FilteringCondition{kaliro::dns_guard::FilteringField::ipRemotePort, kaliro::dns_guard::FilteringMatch::equal, std::uint16_t{53}}));
        EXPECT_EQ(filter.conditions[1].field, kaliro::dns_guard::FilteringField::aleAppId);
        EXPECT_EQ(filter.conditions[1].match, kaliro::dns_guard::FilteringMatch::notEqual);
        const auto* appId = std::get_if<kaliro::dns_guard::FilteringAppId>(&filter.conditions[1].value);
        ASSERT_NE(appId, nullptr);
        // An id is the address of a stored path, so its text is looked up through the engine.
        EXPECT_EQ(engine.appIdPath(*appId), RecordingFilteringEngine::kExecutable) << "the program's own traffic stays free";
        EXPECT_EQ(filter.conditions[2], (kaliro::dns_guard::FilteringCondition{kaliro::dns_guard::FilteringField::interfaceIndex, kaliro::dns_guard::FilteringMatch::notEqual, interfaceIndex}));
    }
}

struct GuardCase {
    const char* name;
    // Runs the calls against the host API; its result is the last call's.
    std::function<ChannelStatus(zuel::WindowsHostApiImpl&, RecordingFilteringEngine&)> act;
    // Empty when the last call succeeds.
    ChannelStatus expected;
    // The interface outside which DNS is blocked afterwards; none: no session is open.
    std::optional<std::uint32_t> blockedOutside;
    // The provider and the sublayer existed before this session.
    bool reused = false;
};

// A block for interface 3 is in force, then `call` fails while the block moves to 9.
GuardCase failingCall(const char* name, Call call, std::uint32_t code, const char* text, int occurrence = 1)
{
    return {name,
            [=](zuel::WindowsHostApiImpl& api, RecordingFilteringEngine& engine) {
                // The first block is made before the failure is planned, as the count starts at
                // the next call. A failed move leaves no session at all, neither the old block for
                // 3 nor a part of the one for 9.
                EXPECT_FALSE(api.disableDNS(3).has_value());
                engine.failCall(call, code, occurrence);
                return api.disableDNS(9);
            },
            guardError(text), std::nullopt};
}

}  // namespace

TEST(WfpDnsLeakGuard, BlocksLiftsAndFailsThroughTheHostApi)
{
    // Error texts join the failed function's name and the system's text without a separator; code
    // 0x1234 has no system text, so only the name is left. A block adds two filters, IPv4 first,
    // so occurrence 2 of filterAdd hits the IPv6 one.
    const GuardCase cases[] = {
        {"block outside one interface", [](auto& api, auto&) { return api.disableDNS(7); }, std::nullopt, 7u},
        {"the largest interface index", [](auto& api, auto&) { return api.disableDNS(4294967295); }, std::nullopt, 4294967295u},
        {"provider and sublayer already there",
         [](auto& api, auto& engine) {
             // This code from an add call counts as success: the filters go in under the fixed
             // keys although the session itself holds no provider or sublayer.
             engine.failCall(Call::providerAdd, kaliro::dns_guard::kFilteringAlreadyExists);
             engine.failCall(Call::subLayerAdd, kaliro::dns_guard::kFilteringAlreadyExists);
             return api.disableDNS(4);
         },
         std::nullopt, 4u, true},
        {"a second block replaces the first",
         [](auto& api, auto&) {
             // expectBlockOutside() wants exactly one open session, so the block for 7 must be
             // gone, not merely joined by one for 12.
             EXPECT_FALSE(api.disableDNS(7).has_value());
             return api.disableDNS(12);
         },
         std::nullopt, 12u},
        failingCall("engine open fails", Call::engineOpen, kDenied, "FwpmEngineOpen0Access is denied.\r\n"),
        failingCall("transaction wait runs out", Call::transactionBegin, RecordingFilteringEngine::kTimeout,
                    "FwpmTransactionBegin0The operation timed out.\r\n"),
        failingCall("provider add fails", Call::providerAdd, kDenied, "FwpmProviderAdd0Access is denied.\r\n"),
        failingCall("code without a system text", Call::providerAdd, 0x1234, "FwpmProviderAdd0"),
        failingCall("sublayer add fails", Call::subLayerAdd, kDenied, "FwpmSubLayerAdd0Access is denied.\r\n"),
        failingCall("commit fails", Call::transactionCommit, kDenied, "FwpmTransactionCommit0Access is denied.\r\n"),
        failingCall("app id query fails", Call::getAppIdFromFileName, kDenied, "FwpmGetAppIdFromFileName0Access is denied.\r\n"),
        failingCall("IPv4 filter add fails", Call::filterAdd, kDenied, "FwpmFilterAdd0Access is denied.\r\n"),
        failingCall("IPv6 filter add fails", Call::filterAdd, kDenied, "FwpmFilterAdd0Access is denied.\r\n", 2),
        {"a failed block does not hold up the next",
         [](auto& api, auto& engine) {
             // The planned failure is used up by the first call, so the second shows that nothing
             // of the failed attempt is in the way.
             engine.failCall(Call::filterAdd, kDenied);
             EXPECT_TRUE(api.disableDNS(5).has_value());
             return api.disableDNS(6);
         },
         std::nullopt, 6u},
        {"lift without a block", [](auto& api, auto&) { return api.undoDisableDNS(); }, std::nullopt, std::nullopt},
        {"lift a block",
         [](auto& api, auto&) {
             EXPECT_FALSE(api.disableDNS(7).has_value());
             return api.undoDisableDNS();
         },
         std::nullopt, std::nullopt},
        {"lift with a failing close",
         [](auto& api, auto& engine) {
             EXPECT_FALSE(api.disableDNS(7).has_value());
             // The engine drops the session even when the close fails, so the row expects an error
             // and yet no open session.
             engine.failCall(Call::engineClose, kDenied);
             return api.undoDisableDNS();
         },
         guardError("FwpmEngineClose0Access is denied.\r\n"), std::nullopt},
        {"the handle is forgotten after a failing close",
         [](auto& api, auto& engine) {
             EXPECT_FALSE(api.disableDNS(7).has_value());
             engine.failCall(Call::engineClose, kDenied);
             // The first undo reports the error. The second must not close again: the engine would
             // flag a handle that is not open, and the row expects success.
             EXPECT_TRUE(api.undoDisableDNS().has_value());
             return api.undoDisableDNS();
         },
         std::nullopt, std::nullopt},
        {"negative index refused", [](auto& api, auto&) { return api.disableDNS(-1); },
         zuel::ChannelError("invalid-argument", "Invalid interface index: -1", nullptr), std::nullopt},
        {"index beyond 32 bits refused",
         [](auto& api, auto&) {
             // A refused index must not touch the old block: 4294967296 is one more than 32 bits
             // hold, and the block for 7 stays in force.
             EXPECT_FALSE(api.disableDNS(7).has_value());
             return api.disableDNS(4294967296);
         },
         zuel::ChannelError("invalid-argument", "Invalid interface index: 4294967296", nullptr), 7u},
    };
    for (const GuardCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto owned = std::make_unique<RecordingFilteringEngine>();
        // The guard takes the engine over, so this reference is kept for planning failures and
        // reading the records while api lives.
        RecordingFilteringEngine& engine = *owned;
        zuel::WindowsHostApiImpl api(std::make_unique<kaliro::dns_guard::WfpDnsLeakGuard>(std::move(owned)));

        EXPECT_EQ(c.act(api, engine), c.expected);
        if (c.blockedOutside)
            expectBlockOutside(engine, *c.blockedOutside, !c.reused);
        else
            EXPECT_TRUE(engine.openSessions().empty()) << "no filter of the guard may remain";
        // Holds on the failing paths too: an id made before a failed filter add must still be
        // freed.
        EXPECT_EQ(engine.appIdsFreed(), engine.appIdsMade());
    }
}
