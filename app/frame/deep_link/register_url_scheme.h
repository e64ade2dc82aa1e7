#pragma once

#include <QFuture>

namespace kaliro::frame {

// Registers the kaliro scheme for this program (writeUrlSchemeRegistration with the
// running executable) in the background. A failure is logged at debug level as "Error
// registering the URL scheme" and affects nothing else; the future never fails.
QFuture<void> registerUrlScheme();

// The elevation the root decides by: the reported one, unless the development setting
// KALIRO_TREAT_AS_NOT_ELEVATED=1 has the process treated as not elevated.
bool treatedAsElevated(bool reported);

}  // namespace kaliro::frame
