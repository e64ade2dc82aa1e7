/*
 * Measures how long a plain TCP connect takes. The host name is resolved to its candidate
 * addresses, which are tried in order with a nonblocking connect bounded by poll, until one
 * accepts. The time and numeric address of that one form the result; if none accepts, the error of
 * the last attempt is reported. Failures to resolve or connect go both to the log entry opened at
 * the start and to the caller as an exception.
 */
#include "platform/core_library/tcp_probe.h"

#include "platform/core_library/user_log_feed.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace kaliro::devcore {
namespace {

std::string addressText(const sockaddr* address)
{
    // Zero-filled, so a family other than IPv4 or IPv6 gives an empty string.
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    else if (address->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
    return text;
}

// Returns 0 on success or the errno of the failed attempt.
int connectWithin(const addrinfo* candidate, int timeoutMs)
{
    // Nonblocking, so connect returns at once and the poll below sets the time limit instead of
    // the system's own connect timeout.
    const int fd = socket(candidate->ai_family, candidate->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, candidate->ai_protocol);
    if (fd < 0)
        return errno;
    int error = 0;
    if (connect(fd, candidate->ai_addr, candidate->ai_addrlen) != 0) {
        error = errno;
        if (error == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            const int ready = poll(&p, 1, timeoutMs);
            if (ready == 0) {
                error = ETIMEDOUT;
            } else if (ready < 0) {
                error = errno;
            } else {
                // Poll reports that the attempt has ended, not how. SO_ERROR replaces EINPROGRESS
                // in `error` with the outcome, which is 0 when connected.
                socklen_t length = sizeof error;
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
            }
        }
    }
    close(fd);
    return error;
}

}  // namespace

ProbeResult probeTcp(const std::string& host, uint32_t port, int timeoutMs, const std::string& outboundTag)
{
    // Checked before the log entry is opened, so a rejected address does not reach the log from
    // here.
    if (host.empty() || port == 0 || port > 65535)
        throw std::runtime_error("invalid address " + host + ":" + std::to_string(port));
    // A probe sends and receives nothing: its line shows 0 bytes both ways.
    LoggedConnection logged((host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(port), outboundTag);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type getaddrinfo may list the same address several times, once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0) {
        logged.fail(std::string("cannot resolve: ") + gai_strerror(rc));
        throw std::runtime_error("cannot resolve " + host + ": " + gai_strerror(rc));
    }

    int lastError = 0;
    ProbeResult result;
    bool connected = false;
    for (const addrinfo* candidate = found; candidate && !connected; candidate = candidate->ai_next) {
        // Restarted for each candidate, so name resolution and earlier failed addresses do not
        // count. The timeout is per address as well: two silent addresses at 5000 ms take about 10
        // seconds.
        const auto started = std::chrono::steady_clock::now();
        lastError = connectWithin(candidate, timeoutMs);
        if (lastError == 0) {
            const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
            // Whole milliseconds are cut off, so a connect of 0.4 ms counts as 0 and is raised to
            // 1.
            result.milliseconds = static_cast<uint32_t>(std::max<int64_t>(1, elapsed.count()));
            result.peerAddress = addressText(candidate->ai_addr);
            connected = true;
        }
    }
    // Freed after addressText has read from the list and before the throw, so both outcomes
    // release it.
    freeaddrinfo(found);
    if (!connected) {
        logged.fail(std::strerror(lastError));
        throw std::runtime_error("cannot connect to " + host + ":" + service + ": " + std::strerror(lastError));
    }
    return result;
}

}  // namespace kaliro::devcore
