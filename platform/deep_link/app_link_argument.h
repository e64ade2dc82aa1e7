#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kaliro::deep_link {

// The start's link among its arguments (after the program path): the first of the
// "kaliro" scheme, in any case, which is what the registered handler is started with.
std::optional<std::string> firstAppLink(const std::vector<std::string>& arguments);

}  // namespace kaliro::deep_link
