#pragma once

#include <memory>
#include <string>

namespace kaliro::frame {

// Starts a downloaded installer. Free of Qt, since its Windows form is pure Win32.
class InstallerLauncher {
public:
    virtual ~InstallerLauncher() = default;
    // Starts the installer at `path` (UTF-8, absolute) and returns once it is under
    // way; throws std::runtime_error with the reason when it cannot.
    virtual void start(const std::string& path) = 0;
};

// This platform's launcher. On Windows: the file is held open against changes, its
// Authenticode signature must verify (WinVerifyTrust) with the signer certificate's
// subject common name equal to `publisher`, and then PowerShell's Start-Process runs
// it. Elsewhere every start is refused: the installer is a Windows program.
std::unique_ptr<InstallerLauncher> platformInstallerLauncher(const std::string& publisher);

}  // namespace kaliro::frame
