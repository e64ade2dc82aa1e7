/*
 * Hands addresses to the system browser through one launcher object, which the rest of the program
 * reaches only as an interface.
 */
#include "app/frame/settings/url_launcher.h"

#include "app/frame/settings/maker_links.h"

#include <QDesktopServices>

namespace kaliro::frame {
namespace {

class DesktopUrlLauncher final : public UrlLauncher {
public:
    void openUrl(const QUrl& url) override { QDesktopServices::openUrl(url); }
};

}  // namespace

UrlLauncher& desktopUrlLauncher()
{
    // Built on the first call and then shared by later ones.
    static DesktopUrlLauncher launcher;
    return launcher;
}

void rateKaliro(UrlLauncher& launcher) { launcher.openUrl(makerLinks().storeListing); }

}  // namespace kaliro::frame
