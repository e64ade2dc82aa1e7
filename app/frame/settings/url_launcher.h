#pragma once

#include <QUrl>

namespace kaliro::frame {

// Opens addresses in the system browser. Failures are not reported: the user sees
// that nothing opened and the page stays as it was.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    virtual void openUrl(const QUrl& url) = 0;
};

// The desktop's browser (QDesktopServices).
UrlLauncher& desktopUrlLauncher();

// "Rate Kaliro": no desktop platform this program runs on offers an in-app review, so
// the program's store listing opens.
void rateKaliro(UrlLauncher& launcher);

}  // namespace kaliro::frame
