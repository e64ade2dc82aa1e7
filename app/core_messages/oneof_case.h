#pragma once

#include <string>
#include <string_view>

namespace google::protobuf {
class Message;
}

namespace kaliro::core_messages {

// The text form of a oneof's case: the message name, "_", the oneof name with a
// capital first letter, ".", then the set member's name or "notSet" —
// "TransportConfig_Protocol.tcp", "DownConfig_Security.notSet",
// "UserLogMessage_Message.routeMessage". Throws std::invalid_argument when the
// message has no oneof of that name.
std::string oneofCaseText(const google::protobuf::Message& message, std::string_view oneofName);

} // namespace kaliro::core_messages
