/*
 * Starts the core client and shows a failure as a snackbar without swallowing it.
 */
#include "app/frame/startup/start_core_client.h"

#include "app/base/error.h"
#include "app/base/localization.h"
#include "app/base/notifier.h"
#include "app/core_control/api_client/core_client.h"

#include <QCoreApplication>

namespace kaliro::frame {

QFuture<void> startCoreClient(core_control::CoreClient& client)
{
    // The application object as context makes the handler run in its thread, where the snackbar
    // belongs.
    return client.start().onFailed(QCoreApplication::instance(), [] {
        const QString text = errorText(std::current_exception());
        if (currentLocalizations())
            showSnackbar(tr2(QStringLiteral("Failed to init grpc client: "), QStringLiteral("无法初始化grpc客户端: ")) + text);
        // Without the rethrow the returned future would count as successful.
        std::rethrow_exception(std::current_exception());
    });
}

}  // namespace kaliro::frame
