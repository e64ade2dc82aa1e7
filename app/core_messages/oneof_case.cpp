/*
 * Names the set member of a oneof through descriptors and reflection, so one function serves any
 * type derived from Message.
 */
#include "app/core_messages/oneof_case.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <cctype>
#include <stdexcept>

namespace kaliro::core_messages {

std::string oneofCaseText(const google::protobuf::Message& message, std::string_view oneofName)
{
    const google::protobuf::Descriptor* descriptor = message.GetDescriptor();
    const google::protobuf::OneofDescriptor* oneof = descriptor->FindOneofByName(std::string(oneofName));
    // The emptiness test also protects front() below, which needs at least one character.
    if (oneof == nullptr || oneofName.empty())
        throw std::invalid_argument(descriptor->full_name() + " has no oneof " + std::string(oneofName));

    std::string text = descriptor->name() + "_";
    // toupper() is undefined for most negative values, hence the unsigned char cast. A oneof named
    // "security" gives "Security".
    text += static_cast<char>(std::toupper(static_cast<unsigned char>(oneofName.front())));
    text += oneofName.substr(1);
    text += '.';
    const google::protobuf::FieldDescriptor* member =
        message.GetReflection()->GetOneofFieldDescriptor(message, oneof);
    text += member != nullptr ? member->name() : std::string("notSet");
    return text;
}

} // namespace kaliro::core_messages
