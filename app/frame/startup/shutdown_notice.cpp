#include "app/frame/startup/shutdown_notice.h"

#include "app/core_control/controller/core_controller.h"
#include "app/frame/startup/future_steps.h"

#include <QCoreApplication>

namespace kaliro::frame {

QFuture<void> ShutdownNoticeHandler::notifyShutdown()
{
    QFuture<void> hookDone = m_hook ? startStep(m_hook) : QtFuture::makeReadyFuture();
    QFuture<void> controllerDone = m_controller.notifyShutdown();
    return allSucceeded(QCoreApplication::instance(), {hookDone, controllerDone});
}

}  // namespace kaliro::frame
