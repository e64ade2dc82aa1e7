#include "platform/core_library/direct_download.h"

#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

namespace kaliro::devcore {

void downloadToFile(const std::string& url, const std::string& dest)
{
    // scheme://host[:port] and the rest (path and query), without a fragment.
    const size_t schemeEnd = url.find("://");
    const std::string scheme = schemeEnd == std::string::npos ? std::string() : url.substr(0, schemeEnd);
    if (scheme != "http" && scheme != "https")
        throw std::runtime_error("unsupported url: " + url);
    const size_t hostEnd = url.find_first_of("/?#", schemeEnd + 3);
    const std::string origin = url.substr(0, hostEnd);
    std::string path = hostEnd == std::string::npos ? std::string() : url.substr(hostEnd, url.find('#', hostEnd) - hostEnd);
    if (path.empty() || path.front() != '/')
        path = std::string("/") + path;

    namespace fs = std::filesystem;
    const fs::path target(dest);
    if (target.has_parent_path())
        fs::create_directories(target.parent_path());
    std::random_device random;
    const fs::path temporary = target.string() + ".part." + std::to_string(random());

    httplib::Client client(origin);
    client.set_follow_location(true);
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    int status = 0;
    auto result = client.Get(
        path, [&](const httplib::Response& response) {
            status = response.status;
            return status == 200;
        },
        [&](const char* data, size_t length) {
            out.write(data, static_cast<std::streamsize>(length));
            return static_cast<bool>(out);
        });
    out.close();
    std::error_code ignored;
    if (status != 200 || !result || !out) {
        fs::remove(temporary, ignored);
        if (status != 0 && status != 200)
            throw std::runtime_error("download failed: " + std::to_string(status));
        throw std::runtime_error("download failed: " + (result ? std::string("write error") : httplib::to_string(result.error())));
    }
    fs::rename(temporary, target);
}

}  // namespace kaliro::devcore
