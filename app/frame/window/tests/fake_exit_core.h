/*
 * Keeps the core's side of an exit in memory: requests for work are logged by name, and stop and
 * proxy removal return futures that have already succeeded or failed. The session-end notice is
 * the exception, as its future stays open until the test finishes it.
 */
#pragma once

#include "app/frame/window/exit_core_control.h"

#include <QPromise>
#include <QStringList>

#include <deque>
#include <optional>
#include <stdexcept>

namespace kaliro::frame::testing {

// Records what the clean-up asks in order; removals fail with the queued errors.
class FakeExitCore : public ExitCoreControl {
public:
    void setExiting() override { calls << QStringLiteral("setExiting"); }
    QFuture<void> stop() override
    {
        calls << QStringLiteral("stop");
        return outcome(stopError);
    }
    // The flag's getter and setter are not logged, so `calls` lists only the work asked for.
    bool systemProxySet() const override { return proxySet; }
    void setSystemProxySet(bool set) override { proxySet = set; }
    QFuture<void> removeSystemProxy() override
    {
        calls << QStringLiteral("removeSystemProxy");
        std::optional<QString> error;
        // An empty queue means success. The proxy flag is left alone either way; the caller clears
        // it.
        if (!removeErrors.empty()) {
            error = removeErrors.front();
            removeErrors.pop_front();
        }
        return outcome(error);
    }
    QFuture<void> notifyShutdown() override
    {
        calls << QStringLiteral("notifyShutdown");
        return shutdownNotice.future();
    }

    static QFuture<void> outcome(const std::optional<QString>& error)
    {
        if (!error)
            return QtFuture::makeReadyFuture();
        // The clean-up turns what() back into the error text, so the queued string comes out
        // unchanged.
        return QtFuture::makeExceptionalFuture(std::make_exception_ptr(std::runtime_error(error->toStdString())));
    }

    QStringList calls;
    bool proxySet = false;
    std::optional<QString> stopError;
    std::deque<QString> removeErrors;
    // Answered by the test.
    QPromise<void> shutdownNotice;
};

}  // namespace kaliro::frame::testing
