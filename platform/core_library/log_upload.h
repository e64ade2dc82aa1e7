#pragma once

#include "zuel/api.pb.h"

#include <cstddef>

namespace kaliro::devcore {

// The signature and the application version go in these headers beside the body.
inline constexpr const char* kLogSignatureHeader = "X-Log-Signature";
inline constexpr const char* kLogVersionHeader = "X-App-Version";
// A body above this is refused before anything is sent (two full archives fit).
inline constexpr size_t kMaxLogUploadBody = 32u * 1024 * 1024;

// Posts the request's body as JSON to its https URL, trusting only its `ca` when one is
// given (else the system's roots), with its secret and version in the headers above.
// Throws std::runtime_error "log upload failed: " and the reason; no error text holds
// the URL, the body or the secret.
void postLogUpload(const zuel::api::UploadLogRequest& request);

}  // namespace kaliro::devcore
