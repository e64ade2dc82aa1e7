#pragma once

#include <chrono>
#include <optional>
#include <string>

class QLocalSocket;

namespace kaliro::deep_link {

enum class HandOver {
    taken,       // acknowledged: the instance has the start and its link
    refused,     // the instance had no room for the link
    unanswered,  // no answer within the time limit
};

// Hands this start over to the running instance at the other end of `instance` (a
// connected socket): sends the link, or none, and waits at most `timeout` for the
// instance's answer.
HandOver SendAppLink(QLocalSocket& instance, const std::optional<std::string>& link, std::chrono::milliseconds timeout);

}  // namespace kaliro::deep_link
