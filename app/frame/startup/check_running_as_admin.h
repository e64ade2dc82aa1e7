#pragma once

#include <QFuture>

namespace kaliro::frame {

class AppServices;

// Sets runningAsAdmin from the host's WindowsHostApi.isRunningAsAdmin and logs
// "isRunningAsAdmin: true" or "... false". The channel's failures are not caught.
QFuture<void> checkRunningAsAdmin(AppServices& services);

}  // namespace kaliro::frame
