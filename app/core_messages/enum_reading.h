#pragma once

#include <google/protobuf/descriptor.h>
#include <google/protobuf/generated_enum_reflection.h>

#include <optional>

namespace kaliro::core_messages {

// The value of enum E numbered `number`, or none when E defines no such number
// (the Network enum has no 1). Instantiate where E's generated header is included.
template <typename E>
std::optional<E> enumFromNumber(int number)
{
    if (google::protobuf::GetEnumDescriptor<E>()->FindValueByNumber(number) == nullptr)
        return std::nullopt;
    return static_cast<E>(number);
}

// Generated getters return whatever number was parsed, so a blob written with a
// newer schema can hand back a number this one does not define. Such a number
// reads as the enum's value 0 here; the message keeps the number and writes it
// out again unchanged.
template <typename E>
E readEnum(int stored)
{
    return enumFromNumber<E>(stored).value_or(static_cast<E>(0));
}

template <typename E>
E readEnum(E stored)
{
    return readEnum<E>(static_cast<int>(stored));
}

} // namespace kaliro::core_messages
