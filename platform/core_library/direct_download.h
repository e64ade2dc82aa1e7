#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace kaliro::devcore {

// Direct http and https fetches (the development core does not proxy): redirects are
// followed, connecting may take 10 s, each read 30 s and the whole download at most
// downloadDeadline() (a server that drips its body must not hold the update that waits
// for it). Errors are std::runtime_error: "download failed: " and the status for an
// answer other than 200, or the transport's reason. No error text holds the URL:
// subscription links carry tokens.

inline constexpr std::chrono::milliseconds kDefaultDownloadDeadline = std::chrono::seconds(60);

// How long one download may take in all; tests shorten it (DevCoreSetDownloadDeadline).
std::chrono::milliseconds downloadDeadline();
// A deadline of zero or less restores kDefaultDownloadDeadline.
void setDownloadDeadline(std::chrono::milliseconds deadline);

// The URL's body into `dest`, through a temporary file beside it.
void downloadToFile(const std::string& url, const std::string& dest);

// The URL's body; a body over `maxBytes` is cut off and fails with "download failed:
// the answer is larger than <maxBytes> bytes".
std::string fetchBody(const std::string& url, size_t maxBytes);

}  // namespace kaliro::devcore
