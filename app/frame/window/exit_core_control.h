/*
 * Lets the exit clean-up drive the core controller through a narrow interface, which tests can
 * implement themselves. The adapter passes each call straight on to a CoreController and keeps no
 * state of its own.
 */
#pragma once

#include "app/core_control/controller/core_controller.h"

#include <QFuture>

namespace kaliro::frame {

// What the exit clean-up asks of the core controller.
class ExitCoreControl {
public:
    virtual ~ExitCoreControl() = default;
    virtual void setExiting() = 0;
    virtual QFuture<void> stop() = 0;
    virtual bool systemProxySet() const = 0;
    // The clean-up passes false only after removeSystemProxy() has ended without error, so a
    // failed removal leaves the flag set.
    virtual void setSystemProxySet(bool set) = 0;
    virtual QFuture<void> removeSystemProxy() = 0;
    virtual QFuture<void> notifyShutdown() = 0;
};

// The application's: the core controller itself.
class CoreControllerExitControl final : public ExitCoreControl {
public:
    explicit CoreControllerExitControl(core_control::CoreController& controller) : m_controller(controller) {}
    void setExiting() override { m_controller.setExiting(); }
    QFuture<void> stop() override { return m_controller.stop(); }
    bool systemProxySet() const override { return m_controller.systemProxySet(); }
    void setSystemProxySet(bool set) override { m_controller.setSystemProxySet(set); }
    QFuture<void> removeSystemProxy() override { return m_controller.removeSystemProxy(); }
    QFuture<void> notifyShutdown() override { return m_controller.notifyShutdown(); }

private:
    // Held by reference and not owned: the controller has to outlive this adapter.
    core_control::CoreController& m_controller;
};

}  // namespace kaliro::frame
