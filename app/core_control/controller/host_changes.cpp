/*
 * Points the system proxy at the core's http inbound or blocks DNS outside the tunnel, and takes
 * these changes back. applyForRun() chooses the change by inbound mode and sets its flag once it
 * has succeeded. undo() and notifyShutdown() go by those flags, so a change that is not marked as
 * made is not undone.
 */
#include "app/core_control/controller/host_changes.h"

#include "app/core_control/channels/host_channel_clients.h"
#include "app/core_control/channels/system_proxy.h"
#include "app/base/app_logger.h"
#include "app/base/flow.h"
#include "app/base/localization.h"
#include "app/base/notifier.h"
#include "app/base/report_error.h"

#include "zuel/config.pb.h"

namespace kaliro::core_control {

namespace {

const QString kBypassList = QStringLiteral(
    "localhost;127.*;10.*;172.16.*;172.17.*;172.18.*;172.19.*;172.20.*;172.21.*;172.22.*;172.23.*;172.24.*;"
    "172.25.*;172.26.*;172.27.*;172.28.*;172.29.*;172.30.*;172.31.*;192.168.*");

}  // namespace

HostChanges::HostChanges(QObject* context, WindowsHostApi* hostApi, std::function<int(const QString&)> interfaceIndex)
    : m_context(context), m_hostApi(hostApi), m_interfaceIndex(std::move(interfaceIndex))
{
}

QFuture<void> HostChanges::applyForRun(const zuel::ElvoConfig& config, InboundMode mode, bool elevated)
{
    QFuture<void> change;
    QString failureTag;
    bool* flag = nullptr;
    // After a shutdown notice, system-proxy mode falls through to the last branch and succeeds
    // without a change, as does TUN mode without elevation.
    if (mode == InboundMode::systemProxy && !m_shutdownNoticed) {
        change = setSystemProxy(config);
        failureTag = QStringLiteral("start setSystemProxy");
        flag = &m_systemProxySet;
    } else if (mode == InboundMode::tun && elevated) {
        change = blockDns(QString::fromStdString(config.tun().device().name()));
        failureTag = QStringLiteral("start block dns");
        flag = &m_dnsBlocked;
    } else {
        return doneFuture();
    }
    Completer<void> done;
    // The flag is set only after success, so a failed change leaves nothing for undo() to do. The
    // pointer leads to a member, which means this object must still exist when the change ends.
    flow(m_context, change)
        .then([done, flag] {
            *flag = true;
            done.succeed();
        })
        .onFailure([done, failureTag](const std::exception_ptr& error) {
            reportError(failureTag, errorText(error));
            done.fail(error);
        });
    return done.future();
}

QFuture<void> HostChanges::undo()
{
    // The DNS block is undone after the proxy, whatever happened to that.
    return flow(m_context, undoOne(m_systemProxySet, &HostChanges::removeSystemProxy, QStringLiteral("removeSystemProxy error"),
                                   QStringLiteral("Failed to remove system proxy, please remove it mannually at Settings > System Proxy."),
                                   QStringLiteral("移除系统代理失败，请手动在设置中移除")))
        .then([this] {
            return undoOne(m_dnsBlocked, &HostChanges::unblockDns, QStringLiteral("undoBlockDns error"),
                           QStringLiteral("Failed to remove the WFP filter for blocking dns traffic of primary NIC, "
                                          "please close this app which can remove the filter"),
                           QStringLiteral("移除WFP设置失败，请关闭此应用，WFP设置将在应用关闭后自动移除"));
        })
        .future();
}

QFuture<void> HostChanges::undoOne(bool& flag, QFuture<void> (HostChanges::*change)(), const QString& failureTag,
                                   const QString& english, const QString& chinese)
{
    if (!flag)
        return doneFuture();
    Completer<void> done;
    // Both outcomes end in succeed(), which lets undo() go on to the DNS block after a failed
    // proxy removal. `flag` refers to a member here too and is read by a later undo() if it stays
    // set.
    whenFinished((this->*change)(), m_context, [&flag, done, failureTag, english, chinese](Outcome<void> undone) {
        if (undone.ok()) {
            flag = false;
        } else {
            const QString text = errorText(undone.error);
            appLogger().error(failureTag, text);
            reportError(failureTag, text);
            showSnackbar(tr2(english, chinese));
        }
        done.succeed();
    });
    return done.future();
}

QFuture<void> HostChanges::notifyShutdown()
{
    // Set before the early return: even with no proxy in place now, a later applyForRun() must not
    // set one.
    m_shutdownNoticed = true;
    appLogger().debug(QStringLiteral("notifyShutdown"));
    if (!m_systemProxySet)
        return doneFuture();
    // The flag is cleared only once the removal has succeeded; after a failure it stays set, so
    // that a later undo() tries again.
    return flow(m_context, removeSystemProxy()).then([this] { m_systemProxySet = false; }).future();
}

QFuture<void> HostChanges::setSystemProxy(const zuel::ElvoConfig& config)
{
    for (const zuel::ProxyInboundConfig& inbound : config.inboundmanager().handlers()) {
        if (inbound.tag() != "http")
            continue;
        SystemProxySettings settings;
        settings.server = QStringLiteral("127.0.0.1:") + QString::number(inbound.port());
        settings.bypass = kBypassList;
        return SystemProxy::setSystemProxy(settings);
    }
    return failedFuture(std::runtime_error("the configuration has no http inbound"));
}

QFuture<void> HostChanges::removeSystemProxy() { return SystemProxy::removeSystemProxy(); }

QFuture<void> HostChanges::blockDns(const QString& deviceName)
{
    // An index of 0 or below means that no such interface was found. The name is that of the run's
    // TUN device, so the tunnel's interface must already exist when the block is made.
    const int index = m_interfaceIndex(deviceName);
    if (index <= 0)
        return failedFuture(std::runtime_error(("no network interface named " + deviceName).toStdString()));
    if (!m_hostApi)
        return failedFuture(std::runtime_error("the host API is not available"));
    return m_hostApi->disableDNS(index);
}

QFuture<void> HostChanges::unblockDns()
{
    // A missing host API counts as a failure and not as done, so undoOne() keeps the flag and
    // tells the user.
    if (!m_hostApi)
        return failedFuture(std::runtime_error("the host API is not available"));
    return m_hostApi->undoDisableDNS();
}

}  // namespace kaliro::core_control
