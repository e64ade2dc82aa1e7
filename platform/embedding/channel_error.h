#pragma once

#include "platform/embedding/channel_value.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kaliro::embedding {

// The error of a failed channel operation, as the native sides (host program and
// plugin) send it: [code, message, details].
struct ChannelError {
    explicit ChannelError(std::string code) : code(std::move(code)) {}
    ChannelError(std::string code, std::string message, ChannelValue details)
        : code(std::move(code)), message(std::move(message)), details(std::move(details))
    {
    }

    std::string code;
    std::string message;
    ChannelValue details;  // null when absent

    friend bool operator==(const ChannelError&, const ChannelError&) = default;
};

// The result of an operation that has a value: the value or the error.
template <typename T>
using ChannelResult = std::variant<T, ChannelError>;

// The result of an operation without a value: absent means success.
using ChannelStatus = std::optional<ChannelError>;

// The reply lists of every channel: [result] on success, [code, message, details] on
// failure, and [text, "Error", null] for an exception caught at the channel boundary.
ChannelValue wrapResult(ChannelValue result);
ChannelValue wrapChannelError(const ChannelError& error);
ChannelValue wrapErrorMessage(std::string_view text);

}  // namespace kaliro::embedding
