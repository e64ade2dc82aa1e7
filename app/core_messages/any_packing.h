#pragma once

#include <google/protobuf/any.pb.h>

#include <string>
#include <string_view>

namespace google::protobuf {
class Message;
}

namespace kaliro::core_messages {

// The standard prefix that every type URL this application writes carries.
inline constexpr std::string_view kTypeUrlPrefix = "type.googleapis.com/";

// The prefix, then the full name (`zuel.proxy.VlessClientConfig`).
std::string typeUrlFor(std::string_view fullName);

google::protobuf::Any packAny(const google::protobuf::Message& message);

// Merges the packed bytes into `target` (fields already set in `target` that the
// bytes do not carry are kept) when the part of the type URL after its last
// slash is the target's full name. Otherwise, or when the bytes do not parse,
// throws MessageError and leaves `target` unchanged.
void unpackAnyInto(const google::protobuf::Any& any, google::protobuf::Message& target);

template <typename T>
T unpackAny(const google::protobuf::Any& any)
{
    T message;
    unpackAnyInto(any, message);
    return message;
}

} // namespace kaliro::core_messages
