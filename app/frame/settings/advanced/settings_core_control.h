#pragma once

#include "app/core_control/controller/core_controller.h"

#include <QFuture>

namespace kaliro::frame {

// What the Advanced settings ask of the running core. The application passes the
// core controller; pictures and tests that need no core pass an idle one.
class SettingsCoreControl {
public:
    virtual ~SettingsCoreControl() = default;
    // A connected core is stopped and started with the stored settings.
    virtual QFuture<void> restartIfConnected() = 0;
    // The shared inbound is added to or removed from a connected core.
    virtual QFuture<void> applyProxyShare() = 0;
};

class CoreControllerSettingsControl final : public SettingsCoreControl {
public:
    explicit CoreControllerSettingsControl(core_control::CoreController& controller) : m_controller(controller) {}
    QFuture<void> restartIfConnected() override { return m_controller.restartIfConnected(); }
    QFuture<void> applyProxyShare() override { return m_controller.applyProxyShare(); }

private:
    core_control::CoreController& m_controller;
};

}  // namespace kaliro::frame
