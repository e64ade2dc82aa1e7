#include "app/frame/startup/check_running_as_admin.h"

#include "app/base/app_logger.h"
#include "app/core_control/channels/host_channel_clients.h"
#include "app/frame/startup/app_globals.h"

#include <QCoreApplication>

namespace kaliro::frame {

QFuture<void> checkRunningAsAdmin()
{
    return windowsHostApi().isRunningAsAdmin().then(QCoreApplication::instance(), [](bool elevated) {
        setRunningAsAdmin(elevated);
        appLogger().debug(QStringLiteral("isRunningAsAdmin: ") + (elevated ? QStringLiteral("true") : QStringLiteral("false")));
    });
}

}  // namespace kaliro::frame
