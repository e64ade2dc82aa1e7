#pragma once

// No Qt here: the Windows implementation is pure Win32 and cross-compiled on its own.
#include <memory>
#include <string>

namespace kaliro::frame {

// What start-on-boot registers: texts in UTF-8.
struct StartOnBootApp {
    std::string appName;      // shown by the desktop, and the Run key's value name on Windows
    std::string appPath;      // the program's executable
    std::string packageName;  // names the autostart entry on Linux
};

// Starting the program when the user logs in. Every operation but setUp fails with
// std::logic_error before setUp; failures of the platform are std::runtime_error.
class StartOnBoot {
public:
    virtual ~StartOnBoot() = default;
    virtual void setUp(const StartOnBootApp& app) = 0;
    virtual bool isEnabled() = 0;
    virtual void enable() = 0;
    virtual void disable() = 0;
};

// The platform's facility: the per-user Run key on Windows, an XDG autostart entry
// elsewhere.
std::unique_ptr<StartOnBoot> createPlatformStartOnBoot();

}  // namespace kaliro::frame
