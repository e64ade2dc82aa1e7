/*
 * Decides whether a start hands itself over, becomes the listening instance or runs without the
 * check. claim holds the lock file while it tries the socket: a successful connection leads to a
 * hand-over, otherwise it starts an AppLinkServer there. follow then ties that server to the
 * window, so claim must come first. Failing to get the directory, the lock or the socket ends in
 * the unguarded role, with the reason in m_note.
 */
#include "platform/deep_link/single_instance.h"

#include "platform/deep_link/app_link_argument.h"
#include "platform/deep_link/app_link_frame.h"
#include "platform/deep_link/app_link_queue.h"
#include "platform/deep_link/app_link_server.h"
#include "platform/deep_link/send_app_link.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QStringList>
#include <QWidget>

#include <memory>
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
    // The common exit when the check cannot run: this start's own link still goes to the queue, so
    // the process can deliver it itself.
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
    // The lock is a local object released on every return, so it covers the whole choice between
    // connecting and listening. Without it two starts could both find nobody, and the second would
    // remove the first one's socket file.
    if (!lock.tryLock(int(m_timeouts.lock.count())))
        return runAlone(QStringLiteral("cannot take the lock %1").arg(paths->lock));

    QLocalSocket running;
    running.connectToServer(paths->socket);
    if (running.waitForConnected(int(m_timeouts.connect.count()))) {
        // A link too long to carry is not sent; the running window is still brought back.
        const bool carried = !link || qsizetype(link->size()) <= kMaxLinkBytes;
        const HandOver handOver = SendAppLink(running, carried ? link : std::nullopt, m_timeouts.acknowledgement);
        // Set for a link that was too long or refused, not for a missing answer, which only leaves
        // a note.
        m_linkRefused = !carried || handOver == HandOver::refused;
        if (!carried)
            m_note = QStringLiteral("the link is longer than %1 KiB and was not handed over").arg(kMaxLinkBytes / 1024);
        else if (handOver == HandOver::refused)
            m_note = QStringLiteral("the running instance refused the link: too many links wait there");
        else if (handOver == HandOver::unanswered)
            m_note = QStringLiteral("the running instance did not acknowledge this start");
        return Role::handedOver;
    }

    auto* server = new AppLinkServer(m_queue, m_timeouts.read, this);
    QString error;
    if (!server->listen(paths->socket, &error)) {
        // Deleted at once; as a child it would otherwise stay until this object goes.
        delete server;
        return runAlone(QStringLiteral("cannot listen on %1: %2").arg(paths->socket, error));
    }
    m_server = server;
    // No event loop runs between listening and this push, so this start's own link is queued ahead
    // of forwarded ones.
    if (link)
        m_queue.push(*link);
    return Role::instance;
}

void SingleInstance::follow(QWidget& window)
{
    // Only a claim that returned Role::instance sets m_server; in the other roles there is nothing
    // to follow.
    if (!m_server)
        return;
    // A flood of starts must not raise the window once for each of them.
    connect(m_server, &AppLinkServer::startForwarded, &window, [&window, lastRaised = std::make_shared<QElapsedTimer>()] {
        // Suppressed starts do not restart the timer: with starts at 0, 400 and 1100 ms the window
        // is raised at 0 and at 1100.
        if (lastRaised->isValid() && !lastRaised->hasExpired(kMinRaiseInterval.count()))
            return;
        lastRaised->start();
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
    // Index 0 is the program path; a list with nothing after it yields no link.
    for (qsizetype i = 1; i < arguments.size(); ++i)
        afterProgram.push_back(arguments[i].toStdString());
    return firstAppLink(afterProgram);
}

}  // namespace kaliro::deep_link
