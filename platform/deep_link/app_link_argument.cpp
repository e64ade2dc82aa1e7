/*
 * Picks the application's link out of a start's arguments by its scheme prefix alone; what follows
 * the colon is not examined, and the argument is returned as given.
 */
#include "platform/deep_link/app_link_argument.h"

#include <algorithm>
#include <string_view>

namespace kaliro::deep_link {

namespace {

bool hasAppScheme(std::string_view argument)
{
    constexpr std::string_view kScheme = "kaliro:";
    // Schemes are case-insensitive; ASCII only, so no locale is involved.
    return argument.size() >= kScheme.size()
        && std::equal(kScheme.begin(), kScheme.end(), argument.begin(), [](char expected, char actual) {
               // Only the argument's letter is lowered, as kScheme is lower case already: KALIRO:x
               // matches.
               return expected == (actual >= 'A' && actual <= 'Z' ? char(actual - 'A' + 'a') : actual);
           });
}

}  // namespace

std::optional<std::string> firstAppLink(const std::vector<std::string>& arguments)
{
    const auto found = std::find_if(arguments.begin(), arguments.end(), [](const std::string& a) { return hasAppScheme(a); });
    if (found == arguments.end())
        return std::nullopt;
    return *found;
}

}  // namespace kaliro::deep_link
