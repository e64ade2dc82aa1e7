#pragma once

#include "zuel/proxy.pb.h"

#include <cstdint>
#include <optional>
#include <string>

// Protocol settings that are always built with the same fixed values. A value
// that is not given leaves its field unset.
namespace kaliro::core_messages {

// The local SOCKS inbound: UDP on; authType and accounts stay unset.
zuel::proxy::SocksServerConfig makeSocksServerConfig(std::optional<std::string> address = std::nullopt);

struct VlessOptions {
    std::optional<std::string> id{};
    std::optional<std::string> flow{};
};
// encryption is always "none".
zuel::proxy::VlessClientConfig makeVlessClientConfig(const VlessOptions& options = {});

enum class QuicReceiveWindow { initialStream, maxStream, initialConnection, maxConnection };

// Stores the 64-bit form of a receive window and zeroes its 32-bit twin, which
// the core would otherwise read in its place.
void setReceiveWindowBytes(zuel::proxy::QuicConfig& config, QuicReceiveWindow window, std::uint64_t bytes);

struct QuicReceiveWindows {
    std::uint64_t initialStreamReceiveWindowBytes = 0;
    std::uint64_t maxStreamReceiveWindowBytes = 0;
    std::uint64_t initialConnectionReceiveWindowBytes = 0;
    std::uint64_t maxConnectionReceiveWindowBytes = 0;
};
// A new Hysteria2 node's QUIC settings: idle timeout 30, keep-alive 10, path MTU
// discovery on, the given 64-bit windows; maxIncomingStreams stays unset.
zuel::proxy::QuicConfig makeHysteria2QuicConfig(const QuicReceiveWindows& windows);

} // namespace kaliro::core_messages
