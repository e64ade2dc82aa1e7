#pragma once

#include <QString>

namespace kaliro {

// The secure storage's options, as QtKeychain takes them for one job: the service the
// entries are filed under, and whether a plain-text file may stand in when the
// platform has no keychain (never: the SSH credentials must not be stored in clear).
struct SecureStorageOptions {
    QString service = QStringLiteral("Kaliro");
    bool insecureFallback = false;
};

}  // namespace kaliro
