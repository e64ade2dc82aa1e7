#pragma once

#include <string>

namespace kaliro::devcore {

// A fresh self-signed certificate for 127.0.0.1 and its private key, both PEM.
// Both ends of a channel use such material: the certificate allows server and
// client authentication and may sign (it is its own trust anchor).
struct TlsMaterial {
    std::string certificatePem;
    std::string keyPem;
};

// Throws std::runtime_error with OpenSSL's reason when generation fails.
TlsMaterial generateTlsMaterial();

// Whether two PEM certificates are the same certificate (compared in DER form, so
// line breaks and headers do not matter). False when either does not parse.
bool sameCertificate(const std::string& pemA, const std::string& pemB);

}  // namespace kaliro::devcore
