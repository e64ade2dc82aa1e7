/*
 * Compares and hashes protobuf messages by content, with the hash taken over the sorted
 * serialization.
 */
#include "app/core_messages/message_identity.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/message.h>
#include <google/protobuf/util/message_differencer.h>

#include <functional>
#include <string_view>

namespace kaliro::core_messages {

bool messagesEqual(const google::protobuf::Message& a, const google::protobuf::Message& b)
{
    return google::protobuf::util::MessageDifferencer::Equals(a, b);
}

std::string serializeDeterministic(const google::protobuf::Message& message)
{
    std::string bytes;
    {
        // The inner block matters: the CodedOutputStream destructor hands unused buffer space
        // back, and only then does bytes have its final length.
        google::protobuf::io::StringOutputStream output(&bytes);
        google::protobuf::io::CodedOutputStream coded(&output);
        coded.SetSerializationDeterministic(true);
        message.SerializeToCodedStream(&coded);
    }
    return bytes;
}

std::size_t messageHash(const google::protobuf::Message& message)
{
    // std::hash is only guaranteed to be stable within one run of the program, so the value is not
    // fit for storing.
    return std::hash<std::string_view>{}(serializeDeterministic(message));
}

} // namespace kaliro::core_messages
