#include "platform/core_library/direct_download.h"

#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <stdexcept>

namespace kaliro::devcore {

namespace {

constexpr time_t kConnectSeconds = 10;
constexpr time_t kReadSeconds = 30;

// Gets the URL, handing the body to `receive` piece by piece; `receive` returns false
// to stop. Throws for anything but a whole 200 answer.
void fetch(const std::string& url, const std::function<bool(const char*, size_t)>& receive)
{
    // scheme://host[:port] and the rest (path and query), without a fragment.
    const size_t schemeEnd = url.find("://");
    const std::string scheme = schemeEnd == std::string::npos ? std::string() : url.substr(0, schemeEnd);
    if (scheme != "http" && scheme != "https")
        throw std::runtime_error("download failed: not an http or https URL");
    const size_t hostEnd = url.find_first_of("/?#", schemeEnd + 3);
    const std::string origin = url.substr(0, hostEnd);
    std::string path = hostEnd == std::string::npos ? std::string() : url.substr(hostEnd, url.find('#', hostEnd) - hostEnd);
    if (path.empty() || path.front() != '/')
        path = std::string("/") + path;

    httplib::Client client(origin);
    if (!client.is_valid())
        throw std::runtime_error("download failed: the URL has no valid host");
    client.set_follow_location(true);
    client.set_connection_timeout(kConnectSeconds);
    client.set_read_timeout(kReadSeconds);
    int status = 0;
    auto result = client.Get(
        path,
        [&](const httplib::Response& response) {
            status = response.status;
            return status == 200;
        },
        receive);
    if (status != 0 && status != 200)
        throw std::runtime_error("download failed: " + std::to_string(status));
    if (!result)
        throw std::runtime_error("download failed: " + httplib::to_string(result.error()));
}

}  // namespace

void downloadToFile(const std::string& url, const std::string& dest)
{
    namespace fs = std::filesystem;
    const fs::path target(dest);
    if (target.has_parent_path())
        fs::create_directories(target.parent_path());
    std::random_device random;
    const fs::path temporary = target.string() + ".part." + std::to_string(random());
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    bool written = static_cast<bool>(out);
    try {
        fetch(url, [&](const char* data, size_t length) {
            out.write(data, static_cast<std::streamsize>(length));
            written = static_cast<bool>(out);
            return written;
        });
        out.close();
        written = written && static_cast<bool>(out);
        if (!written)
            throw std::runtime_error("download failed: write error");
    } catch (const std::runtime_error&) {
        out.close();
        std::error_code ignored;
        fs::remove(temporary, ignored);
        if (!written)
            throw std::runtime_error("download failed: write error");
        throw;
    }
    fs::rename(temporary, target);
}

std::string fetchBody(const std::string& url, size_t maxBytes)
{
    std::string body;
    bool tooLarge = false;
    try {
        fetch(url, [&](const char* data, size_t length) {
            tooLarge = length > maxBytes - body.size();
            if (!tooLarge)
                body.append(data, length);
            return !tooLarge;
        });
    } catch (const std::runtime_error&) {
        if (!tooLarge)
            throw;
    }
    if (tooLarge)
        throw std::runtime_error("download failed: the answer is larger than " + std::to_string(maxBytes) + " bytes");
    return body;
}

}  // namespace kaliro::devcore
