/*
 * Builds a launcher whose start throws std::runtime_error at once, so a caller gets this refusal
 * by the same path as a failed Windows start.
 */
#include "app/frame/updates/installer_launcher.h"

#include <stdexcept>

namespace kaliro::frame {
namespace {

class RefusingLauncher final : public InstallerLauncher {
public:
    void start(const std::string&) override
    {
        throw std::runtime_error("the installer runs only on Windows");
    }
};

}  // namespace

std::unique_ptr<InstallerLauncher> platformInstallerLauncher(const std::string&)
{
    return std::make_unique<RefusingLauncher>();
}

}  // namespace kaliro::frame
