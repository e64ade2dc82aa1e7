#pragma once

#include "app/core_control/channels/message_app_api.h"

#include <QFuture>

#include <functional>

namespace kaliro::core_control {
class CoreController;
}

namespace kaliro::frame {

// Receives the host's notice that the desktop session ends. The hook runs first, as
// soon as the notice arrives (the window frame points it at lifting prevent-close and
// at its exit clean-up); then the core controller removes the system proxy for good.
// The host is answered when both have finished; a failure of either is the answer.
class ShutdownNoticeHandler final : public core_control::ShutdownNoticeReceiver {
public:
    using Hook = std::function<QFuture<void>()>;

    explicit ShutdownNoticeHandler(core_control::CoreController& controller) : m_controller(controller) {}

    void setOnShutdownNotice(Hook hook) { m_hook = std::move(hook); }
    QFuture<void> notifyShutdown() override;

private:
    core_control::CoreController& m_controller;
    Hook m_hook;
};

}  // namespace kaliro::frame
