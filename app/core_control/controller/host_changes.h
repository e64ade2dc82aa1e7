#pragma once

#include "app/base/preference_enums.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>

namespace zuel {
class ElvoConfig;
}

namespace kaliro::core_control {

class WindowsHostApi;

// What a run changes on the host besides the core: the system proxy pointed at the
// core's http inbound (system-proxy mode) or the DNS block outside the tunnel
// (elevated TUN mode), and their undoing. The flags say what is in place; the exit
// clean-up reads and clears them.
class HostChanges {
public:
    HostChanges(QObject* context, WindowsHostApi* hostApi, std::function<int(const QString&)> interfaceIndex);

    // Makes the change the inbound mode needs for a run of `config`; a failure is
    // reported under its own tag before the future fails.
    QFuture<void> applyForRun(const zuel::ElvoConfig& config, InboundMode mode, bool elevated);
    // Undoes each change on its own: a failed one keeps its flag for the exit clean-up,
    // is logged, reported and shown, and does not keep the other from running. Never fails.
    QFuture<void> undo();
    // The session ends: the system proxy goes and is not set again.
    QFuture<void> notifyShutdown();

    QFuture<void> setSystemProxy(const zuel::ElvoConfig& config);
    QFuture<void> removeSystemProxy();
    QFuture<void> blockDns(const QString& deviceName);
    QFuture<void> unblockDns();

    bool shutdownNoticed() const { return m_shutdownNoticed; }
    bool systemProxySet() const { return m_systemProxySet; }
    void setSystemProxySet(bool set) { m_systemProxySet = set; }
    bool dnsBlocked() const { return m_dnsBlocked; }

private:
    // Runs `change` if `flag` is set and clears the flag when it succeeds; a failure is
    // logged and reported under `failureTag` and the user is told what to do. Never fails.
    QFuture<void> undoOne(bool& flag, QFuture<void> (HostChanges::*change)(), const QString& failureTag, const QString& english,
                          const QString& chinese);

    QObject* m_context;
    WindowsHostApi* m_hostApi;
    std::function<int(const QString&)> m_interfaceIndex;
    bool m_shutdownNoticed = false;
    bool m_systemProxySet = false;
    bool m_dnsBlocked = false;
};

}  // namespace kaliro::core_control
