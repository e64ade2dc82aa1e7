#pragma once

#include <string>

namespace kaliro::devcore {

// Fetches an http or https URL (following redirects) into `dest`, through a
// temporary file beside it. Throws std::runtime_error: "download failed: " and the
// status for an answer other than 200, or the transport's reason.
void downloadToFile(const std::string& url, const std::string& dest);

}  // namespace kaliro::devcore
