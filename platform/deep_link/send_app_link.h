#pragma once

#include <chrono>
#include <optional>
#include <string>

class QLocalSocket;

namespace kaliro::deep_link {

// Hands this start over to the running instance at the other end of `instance` (a
// connected socket): sends the link, or none, and waits at most `timeout` for the
// instance's acknowledgement. True when it came.
bool SendAppLink(QLocalSocket& instance, const std::optional<std::string>& link, std::chrono::milliseconds timeout);

}  // namespace kaliro::deep_link
