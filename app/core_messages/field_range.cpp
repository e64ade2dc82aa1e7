/*
 * Words the exception for the range checks, for example "GrpcConfig.port: -1 is outside the uint32
 * range 0 to 4294967295".
 */
#include "app/core_messages/field_range.h"

#include <stdexcept>

namespace kaliro::core_messages::detail {

void throwFieldOutOfRange(std::string_view field, const std::string& value, std::string_view kind)
{
    // Any kind other than "uint32" gets the int32 limits, so a further kind needs its own branch.
    const std::string_view range =
        kind == "uint32" ? std::string_view("0 to 4294967295") : std::string_view("-2147483648 to 2147483647");
    throw std::out_of_range(std::string(field) + ": " + value + " is outside the " + std::string(kind)
                            + " range " + std::string(range));
}

} // namespace kaliro::core_messages::detail
