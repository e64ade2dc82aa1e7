#include "platform/core_library/direct_download.h"

#include "platform/core_library/user_log_feed.h"

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>

namespace kaliro::devcore {

namespace {

constexpr time_t kConnectSeconds = 10;
constexpr time_t kReadSeconds = 30;

std::atomic<std::chrono::milliseconds::rep> g_deadlineMs{kDefaultDownloadDeadline.count()};

std::string durationText(std::chrono::milliseconds duration)
{
    if (duration.count() % 1000 == 0)
        return std::to_string(duration.count() / 1000) + " s";
    return std::to_string(duration.count()) + " ms";
}

// Stops the client's request once the download's time is up, from a thread of its own:
// the client's timeouts only bound each connect and read.
class DownloadWatchdog {
public:
    DownloadWatchdog(httplib::Client& client, std::chrono::milliseconds deadline)
        : m_thread([this, &client, deadline] {
              std::unique_lock lock(m_mutex);
              if (!m_done.wait_for(lock, deadline, [this] { return m_finished; })) {
                  m_expired = true;
                  client.stop();
              }
          })
    {
    }
    ~DownloadWatchdog() { finish(); }
    // True when the deadline had passed and the request was stopped.
    bool finish()
    {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_one();
        if (m_thread.joinable())
            m_thread.join();
        return m_expired;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    bool m_expired = false;
    std::thread m_thread;
};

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
    // The log names the host and port only: a path or query may carry a token.
    std::string hostPort = origin.substr(schemeEnd + 3);
    if (hostPort.find(':', hostPort.rfind(']') == std::string::npos ? 0 : hostPort.rfind(']')) == std::string::npos)
        hostPort += scheme == "https" ? ":443" : ":80";
    LoggedConnection logged(hostPort, "direct");
    // The bytes sent are those of the request line and its Host header, a lower bound.
    const uint64_t requestBytes = 4 + path.size() + 11 + 6 + hostPort.size() + 4;
    uint64_t received = 0;
    auto counted = [&receive, &received](const char* data, size_t length) {
        received += length;
        return receive(data, length);
    };
    client.set_follow_location(true);
    client.set_connection_timeout(kConnectSeconds);
    client.set_read_timeout(kReadSeconds);
    const std::chrono::milliseconds deadline = downloadDeadline();
    int status = 0;
    DownloadWatchdog watchdog(client, deadline);
    auto result = client.Get(
        path,
        [&](const httplib::Response& response) {
            status = response.status;
            return status == 200;
        },
        counted);
    logged.count(requestBytes, received);
    // A request the watchdog stopped has no result; one that completed just before it
    // fired keeps its answer.
    std::string failure;
    if (watchdog.finish() && !result)
        failure = "download failed: no complete answer within " + durationText(deadline);
    else if (status != 0 && status != 200)
        failure = "download failed: " + std::to_string(status);
    else if (!result)
        failure = "download failed: " + httplib::to_string(result.error());
    if (!failure.empty()) {
        logged.fail(failure);
        throw std::runtime_error(failure);
    }
}

}  // namespace

std::chrono::milliseconds downloadDeadline()
{
    return std::chrono::milliseconds(g_deadlineMs.load());
}

void setDownloadDeadline(std::chrono::milliseconds deadline)
{
    g_deadlineMs = deadline.count() > 0 ? deadline.count() : kDefaultDownloadDeadline.count();
}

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
