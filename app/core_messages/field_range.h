#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace kaliro::core_messages {

namespace detail {
[[noreturn]] void throwFieldOutOfRange(std::string_view field, const std::string& value, std::string_view kind);
}

// Values headed for a uint32 or int32 field often start wider (row ids are 64-bit,
// ports come from text). These convert or throw std::out_of_range naming the
// field, before anything is stored.
template <std::integral T>
std::uint32_t checkedUint32(T value, std::string_view field)
{
    if (!std::in_range<std::uint32_t>(value))
        detail::throwFieldOutOfRange(field, std::to_string(value), "uint32");
    return static_cast<std::uint32_t>(value);
}

template <std::integral T>
std::int32_t checkedInt32(T value, std::string_view field)
{
    if (!std::in_range<std::int32_t>(value))
        detail::throwFieldOutOfRange(field, std::to_string(value), "int32");
    return static_cast<std::int32_t>(value);
}

} // namespace kaliro::core_messages
