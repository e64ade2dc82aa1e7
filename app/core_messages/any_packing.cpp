#include "app/core_messages/any_packing.h"

#include "app/core_messages/message_error.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <memory>

namespace kaliro::core_messages {

std::string typeUrlFor(std::string_view fullName)
{
    std::string url(kTypeUrlPrefix);
    url += fullName;
    return url;
}

google::protobuf::Any packAny(const google::protobuf::Message& message)
{
    google::protobuf::Any any;
    any.set_type_url(typeUrlFor(message.GetDescriptor()->full_name()));
    message.SerializeToString(any.mutable_value());
    return any;
}

void unpackAnyInto(const google::protobuf::Any& any, google::protobuf::Message& target)
{
    const std::string& url = any.type_url();
    const auto slash = url.rfind('/');
    // A URL without a slash names nothing, so it never matches.
    const std::string_view packedName =
        slash == std::string::npos ? std::string_view() : std::string_view(url).substr(slash + 1);
    const std::string& targetName = target.GetDescriptor()->full_name();
    if (packedName != targetName) {
        throw MessageError("The type of the Any message (" + std::string(packedName)
                           + ") is not the expected type (" + targetName + ")");
    }
    // Merged into a copy first, so that bytes that fail half-way leave the target as it was.
    std::unique_ptr<google::protobuf::Message> merged(target.New());
    merged->CopyFrom(target);
    if (!merged->MergeFromString(any.value()))
        throw MessageError("The value of the Any message is not a valid " + targetName);
    target.GetReflection()->Swap(&target, merged.get());
}

} // namespace kaliro::core_messages
