#pragma once

// No Qt here: the Windows implementation is pure Win32 and cross-compiled on its own.
#include <string>

namespace kaliro::frame {

// Makes links of the "kaliro" scheme start this executable (its full path, UTF-8) with
// the link as its argument, for the current user. Written again at every start that is
// not elevated, so it always names the executable that ran last. Throws
// std::runtime_error when the platform refuses.
//  - Windows: HKEY_CURRENT_USER\Software\Classes\kaliro with "URL Protocol" empty and
//    shell\open\command = "<path>" "%1".
//  - Linux: the desktop entry $XDG_DATA_HOME/applications/kaliro-url-handler.desktop
//    (Exec "<path>" %u, MimeType x-scheme-handler/kaliro) made the default handler of
//    x-scheme-handler/kaliro in $XDG_CONFIG_HOME/mimeapps.list, other entries kept.
void writeUrlSchemeRegistration(const std::string& executablePath);

}  // namespace kaliro::frame
