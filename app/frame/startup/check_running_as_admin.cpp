/*
 * Asks the Windows host whether the process is elevated, then stores and logs the answer; the
 * returned future lets start-up wait for both.
 */
#include "app/frame/startup/check_running_as_admin.h"

#include "app/base/app_logger.h"
#include "app/base/flow.h"
#include "app/core_control/channels/host_channel_clients.h"
#include "app/frame/startup/app_services.h"

#include <QCoreApplication>

namespace kaliro::frame {

QFuture<void> checkRunningAsAdmin(AppServices& services)
{
    // services is captured by reference and must outlive the pending reply.
    return flow(QCoreApplication::instance(), services.windowsHostApi().isRunningAsAdmin())
        .then([&services](bool elevated) {
            services.setRunningAsAdmin(elevated);
            appLogger().debug(QStringLiteral("isRunningAsAdmin: ") + (elevated ? QStringLiteral("true") : QStringLiteral("false")));
        })
        .future();
}

}  // namespace kaliro::frame
