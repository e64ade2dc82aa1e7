#pragma once

#include "host/channels/channel_error.h"
#include "platform/embedding/binary_messenger.h"

#include <cstdint>
#include <string_view>

namespace zuel {

// The host's channel API that the application calls: block DNS outside the tunnel,
// lift the block, and tell whether the process runs elevated.
class WindowsHostApi {
public:
    virtual ~WindowsHostApi() = default;
    virtual kaliro::embedding::ChannelStatus disableDNS(std::int64_t interfaceIndex) = 0;
    virtual kaliro::embedding::ChannelStatus undoDisableDNS() = 0;
    virtual kaliro::embedding::ChannelResult<bool> isRunningAsAdmin() = 0;

    // Installs the three channel handlers bound to `api` (which must outlive them), or
    // removes them when `api` is null.
    static void setUp(kaliro::embedding::BinaryMessenger& messenger, WindowsHostApi* api, std::string_view suffix = {});

    // The handlers: each replies exactly once before it returns and lets no exception out.
    static void handleDisableDNS(WindowsHostApi& api, const kaliro::embedding::ChannelMessage& request,
                                 const kaliro::embedding::ChannelReply& reply);
    static void handleUndoDisableDNS(WindowsHostApi& api, const kaliro::embedding::ChannelReply& reply);
    static void handleIsRunningAsAdmin(WindowsHostApi& api, const kaliro::embedding::ChannelReply& reply);
};

}  // namespace zuel
