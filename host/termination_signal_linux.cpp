/*
 * Carries SIGTERM from the handler to the Qt event loop through a socket pair. The handler writes
 * one byte to end 0, the notifier watches end 1, and its slot reads the byte and emits received().
 * The descriptors are process-wide because a plain handler function gets no object pointer.
 */
#include "host/termination_signal.h"

#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace kaliro::host {

namespace {

// The signal handler may only write to a descriptor; the notifier reads it on the UI thread.
int g_signalSockets[2] = {-1, -1};

void onTerminate(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalSockets[0], &byte, 1);
}

}  // namespace

TerminationSignal::TerminationSignal(QObject* parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalSockets) != 0) {
        std::perror("socketpair");
        return;
    }
    m_notifier = new QSocketNotifier(g_signalSockets[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        // Left unread, the byte would make the notifier fire again.
        [[maybe_unused]] const ssize_t got = ::read(g_signalSockets[1], &byte, 1);
        emit received();
    });

    // Installed last, once the sockets exist.
    struct sigaction action = {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

TerminationSignal::~TerminationSignal()
{
    if (g_signalSockets[0] < 0)
        return;
    // The default action returns before the sockets close, so a later SIGTERM finds no handler
    // writing to a closed descriptor.
    std::signal(SIGTERM, SIG_DFL);
    delete m_notifier;
    ::close(g_signalSockets[0]);
    ::close(g_signalSockets[1]);
    g_signalSockets[0] = g_signalSockets[1] = -1;
}

}  // namespace kaliro::host
