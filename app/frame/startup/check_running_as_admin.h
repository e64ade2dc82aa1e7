#pragma once

#include <QFuture>

namespace kaliro::frame {

// Sets runningAsAdmin from the host's WindowsHostApi.isRunningAsAdmin and logs
// "isRunningAsAdmin: true" or "... false". The channel's failures are not caught.
QFuture<void> checkRunningAsAdmin();

}  // namespace kaliro::frame
