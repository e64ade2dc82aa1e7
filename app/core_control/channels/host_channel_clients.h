#pragma once

#include "app/core_control/channels/channel_call.h"

#include <QFuture>

#include <cstdint>

namespace kaliro::core_control {

// The host program's API (DNS-leak guard and its elevation check). Calls fail with
// ChannelError; the client logs and shows nothing.
class WindowsHostApi {
public:
    explicit WindowsHostApi(embedding::BinaryMessenger& messenger);

    // Blocks DNS outside the interface with this index.
    QFuture<void> disableDNS(std::int64_t interfaceIndex);
    QFuture<void> undoDisableDNS();
    QFuture<bool> isRunningAsAdmin();

private:
    embedding::StandardMessageCodec m_codec;
    ChannelCall m_call;
};

// The elevation-check plugin's API.
class ElvoWindowsApi {
public:
    explicit ElvoWindowsApi(embedding::BinaryMessenger& messenger);
    QFuture<bool> isRunningAsAdmin();

private:
    embedding::StandardMessageCodec m_codec;
    ChannelCall m_call;
};

}  // namespace kaliro::core_control
