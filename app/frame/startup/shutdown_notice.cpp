/*
 * Passes the shutdown notice to one party: the receiver if set, otherwise the core controller.
 */
#include "app/frame/startup/shutdown_notice.h"

#include "app/core_control/controller/core_controller.h"

namespace kaliro::frame {

QFuture<void> ShutdownNoticeHandler::notifyShutdown()
{
    return m_receiver ? m_receiver->notifyShutdown() : m_controller.notifyShutdown();
}

}  // namespace kaliro::frame
