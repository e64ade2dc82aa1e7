#include "app/core_control/api_client/decode_parts.h"

namespace kaliro::core_control {
namespace {

// Whether the first line that is not blank is a link: then every line stands alone.
bool isPlainLinks(std::string_view text)
{
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos)
        return false;
    const std::string_view first = text.substr(start, text.find('\n', start) - start);
    return first.find("://") != std::string_view::npos;
}

}  // namespace

std::vector<std::string_view> decodeParts(std::string_view text, std::size_t maxPartBytes)
{
    if (text.size() <= maxPartBytes || !isPlainLinks(text))
        return {text};
    std::vector<std::string_view> parts;
    while (!text.empty()) {
        std::size_t end = text.size();
        if (end > maxPartBytes) {
            // The last line end within the bound, else the end of the long first line.
            end = text.rfind('\n', maxPartBytes - 1);
            end = end == std::string_view::npos ? text.find('\n') : end;
            end = end == std::string_view::npos ? text.size() : end + 1;
        }
        parts.push_back(text.substr(0, end));
        text.remove_prefix(end);
    }
    return parts;
}

}  // namespace kaliro::core_control
