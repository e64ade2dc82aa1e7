#pragma once

#include "platform/embedding/channel_error.h"

#include <string_view>

namespace zuel {

// The host program's copy of the channel error and its reply forms.
using ChannelError = kaliro::embedding::ChannelError;
using kaliro::embedding::wrapChannelError;
using kaliro::embedding::wrapErrorMessage;

// The error for a channel that gave no usable reply: code "channel-error", the channel's
// full name between single quotes, details the empty string.
ChannelError createConnectionError(std::string_view channelName);

}  // namespace zuel
