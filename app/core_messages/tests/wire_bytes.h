#pragma once

#include <google/protobuf/message.h>

#include <memory>
#include <string>
#include <string_view>

namespace kaliro::core_messages::testing {

// "08 96 01" -> the three bytes; spaces are ignored.
std::string fromHex(std::string_view hex);
std::string toHex(std::string_view bytes);

// The message on the heap, for tables of cases that hold messages of several types.
template <typename T>
std::unique_ptr<google::protobuf::Message> boxed(T message)
{
    return std::make_unique<T>(std::move(message));
}

} // namespace kaliro::core_messages::testing
