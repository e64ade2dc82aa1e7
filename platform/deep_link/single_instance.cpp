#include "platform/deep_link/single_instance.h"

#include "platform/deep_link/app_link_argument.h"
#include "platform/deep_link/app_link_queue.h"
#include "platform/deep_link/app_link_server.h"
#include "platform/deep_link/send_app_link.h"

#include <QDir>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QStringList>
#include <QWidget>

#include <vector>

namespace kaliro::deep_link {

std::optional<InstancePaths> instancePaths()
{
    // Qt accepts XDG_RUNTIME_DIR only when it is this user's directory of mode 0700, and
    // otherwise makes (and checks) a private one for the user; empty when neither works.
    const QString directory = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (directory.isEmpty())
        return std::nullopt;
    const QDir runtime(directory);
    return InstancePaths{runtime.filePath(QStringLiteral("kaliro-instance")), runtime.filePath(QStringLiteral("kaliro-instance.lock"))};
}

SingleInstance::SingleInstance(AppLinkQueue& queue, InstanceTimeouts timeouts, QObject* parent)
    : QObject(parent), m_queue(queue), m_timeouts(timeouts)
{
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Role SingleInstance::claim(const std::optional<InstancePaths>& paths, const std::optional<std::string>& link)
{
    const auto runAlone = [&](QString note) {
        m_note = std::move(note);
        if (link)
            m_queue.push(*link);
        return Role::unguarded;
    };
    if (!paths)
        return runAlone(QStringLiteral("no private runtime directory for the single-instance socket"));

    // Two starts at the same moment: the second waits here until the first listens.
    QLockFile lock(paths->lock);
    if (!lock.tryLock(int(m_timeouts.lock.count())))
        return runAlone(QStringLiteral("cannot take the lock %1").arg(paths->lock));

    QLocalSocket running;
    running.connectToServer(paths->socket);
    if (running.waitForConnected(int(m_timeouts.connect.count()))) {
        if (!SendAppLink(running, link, m_timeouts.acknowledgement))
            m_note = QStringLiteral("the running instance did not acknowledge this start");
        return Role::handedOver;
    }

    auto* server = new AppLinkServer(m_timeouts.read, this);
    QString error;
    if (!server->listen(paths->socket, &error)) {
        delete server;
        return runAlone(QStringLiteral("cannot listen on %1: %2").arg(paths->socket, error));
    }
    m_server = server;
    if (link)
        m_queue.push(*link);
    return Role::instance;
}

void SingleInstance::follow(QWidget& window)
{
    if (!m_server)
        return;
    connect(m_server, &AppLinkServer::startForwarded, &window, [this, &window](const std::optional<std::string>& link) {
        if (link)
            m_queue.push(*link);
        bringToFront(window);
    });
}

void bringToFront(QWidget& window)
{
    if (window.isMinimized())
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    if (!window.isVisible())
        window.show();
    window.raise();
    window.activateWindow();
}

std::optional<std::string> linkArgument(const QStringList& arguments)
{
    std::vector<std::string> afterProgram;
    for (qsizetype i = 1; i < arguments.size(); ++i)
        afterProgram.push_back(arguments[i].toStdString());
    return firstAppLink(afterProgram);
}

}  // namespace kaliro::deep_link
