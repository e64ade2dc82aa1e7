#pragma once

#include "platform/embedding/binary_messenger.h"
#include "platform/embedding/channel_error.h"

#include <string_view>

namespace elvo_windows {

// The library's own copy of the channel error (code, message, details).
using ChannelError = kaliro::embedding::ChannelError;

// The plugin's channel API: whether the process runs elevated.
class ElvoWindowsApi {
public:
    virtual ~ElvoWindowsApi() = default;
    virtual kaliro::embedding::ChannelResult<bool> isRunningAsAdmin() = 0;

    // Installs the handler of the isRunningAsAdmin channel bound to `api` (which must
    // outlive it), or removes it when `api` is null.
    static void setUp(kaliro::embedding::BinaryMessenger& messenger, ElvoWindowsApi* api, std::string_view suffix = {});

    // Replies exactly once: [bool], [code, message, details], or [text, "Error", null]
    // for an exception. The request is not read.
    static void handleIsRunningAsAdmin(ElvoWindowsApi& api, const kaliro::embedding::ChannelReply& reply);
};

}  // namespace elvo_windows
