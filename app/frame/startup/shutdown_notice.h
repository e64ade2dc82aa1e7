#pragma once

#include "app/core_control/channels/message_app_api.h"

#include <QFuture>

namespace kaliro::core_control {
class CoreController;
}

namespace kaliro::frame {

// Receives the host's notice that the desktop session ends. It is installed by the
// start-up, before any view exists: until then the core controller alone takes note.
// Once the root view runs, its exit answers the notice instead (prevent-close lifted
// at once, the core controller told, the clean-up run), and the host is answered when
// that has finished; a failure is the answer.
class ShutdownNoticeHandler final : public core_control::ShutdownNoticeReceiver {
public:
    explicit ShutdownNoticeHandler(core_control::CoreController& controller) : m_controller(controller) {}

    // The root view's exit, which lives until the process ends.
    void setReceiver(core_control::ShutdownNoticeReceiver* receiver) { m_receiver = receiver; }
    QFuture<void> notifyShutdown() override;

private:
    core_control::CoreController& m_controller;
    core_control::ShutdownNoticeReceiver* m_receiver = nullptr;
};

}  // namespace kaliro::frame
