#pragma once

#include <map>
#include <string>
#include <string_view>

namespace kaliro::devcore {

using LinkParams = std::map<std::string, std::string>;

// The parts of scheme://user-info@host:port/path?query#name. User info and port stay
// as written (protocols read them their own way); host loses an IPv6 address's
// brackets; query values and the name are percent-decoded.
struct ShareLink {
    std::string userInfo;
    std::string host;
    std::string port;
    LinkParams params;
    std::string name;
};

// `rest` is the link after "scheme://". Throws LinkError for a link without host or
// with text that is not UTF-8.
ShareLink parseShareLink(std::string_view rest);

// The parameter's value, empty when the link has none.
std::string param(const LinkParams& params, const std::string& key);

}  // namespace kaliro::devcore
