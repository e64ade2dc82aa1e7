#pragma once

#include <string>
#include <string_view>

namespace kaliro::embedding {

// The one prefix of every channel of the system, on the host, plugin and application
// sides alike.
inline constexpr std::string_view kChannelPrefix = "kaliro.channel.";

// The full channel name: the prefix, the API's name (e.g.
// "kaliro.WindowsHostApi.disableDNS") and "." with the suffix when one is given.
inline std::string channelName(std::string_view name, std::string_view suffix = {})
{
    std::string full(kChannelPrefix);
    full += name;
    if (!suffix.empty()) {
        full += '.';
        full += suffix;
    }
    return full;
}

}  // namespace kaliro::embedding
