#pragma once

namespace kaliro::frame {

// From the build configuration (a generated source, never in the repository): the log
// upload's signing key and the PEM text of its endpoint's CA, both empty by default.
extern const char* const kLogUploadSigningKey;
extern const char* const kLogUploadCaCertificate;

}  // namespace kaliro::frame
