#pragma once

#include <cstddef>
#include <string>

namespace google::protobuf {
class Message;
}

namespace kaliro::core_messages {

// Field-by-field equality, unknown fields included; map order does not count.
bool messagesEqual(const google::protobuf::Message& a, const google::protobuf::Message& b);

// Wire bytes with map entries sorted by key, so that equal messages give equal bytes.
std::string serializeDeterministic(const google::protobuf::Message& message);

// A hash over the deterministic bytes: messages that compare equal hash alike.
std::size_t messageHash(const google::protobuf::Message& message);

} // namespace kaliro::core_messages
