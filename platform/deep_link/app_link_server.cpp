/*
 * Accepts later starts on a local socket and answers each complete frame with one byte. accept
 * drains the pending connections, and follow gives each its own buffer, deadline and handlers.
 * Bytes gather until the frame is complete or malformed; for a complete one the queue decides
 * between acknowledgement and refusal, and startForwarded follows an acknowledgement.
 */
#include "platform/deep_link/app_link_server.h"

#include "platform/deep_link/app_link_frame.h"
#include "platform/deep_link/app_link_queue.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <memory>

namespace kaliro::deep_link {

AppLinkServer::AppLinkServer(AppLinkQueue& queue, std::chrono::milliseconds readTimeout, QObject* parent)
    : QObject(parent), m_queue(queue), m_server(new QLocalServer(this)), m_readTimeout(readTimeout)
{
    // Must be set before listen, which applies it when it creates the socket.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &AppLinkServer::accept);
}

AppLinkServer::~AppLinkServer() = default;

bool AppLinkServer::listen(const QString& socketPath, QString* error)
{
    QLocalServer::removeServer(socketPath);
    if (m_server->listen(socketPath))
        return true;
    if (error)
        *error = m_server->errorString();
    return false;
}

QString AppLinkServer::socketPath() const
{
    return m_server->fullServerName();
}

void AppLinkServer::accept()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection())
        follow(socket);
}

void AppLinkServer::follow(QLocalSocket* socket)
{
    // The readyRead handler shares this buffer, so the bytes persist between its calls and are
    // freed with the connection.
    auto received = std::make_shared<QByteArray>();
    // A child of the socket, so it goes with it. Arriving bytes do not restart it: a slow sender
    // cannot stretch the limit.
    auto* deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, socket, &QLocalSocket::abort);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::errorOccurred, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, received, deadline] {
        // Never more than one frame's worth is kept.
        received->append(socket->read(kMaxLinkBytes + 8 - received->size()));
        // The read limit lies 4 bytes above the largest whole frame, so excess bytes show up here
        // as malformed.
        const AppLinkFrameRead frame = readAppLinkFrame(*received);
        if (frame.status == AppLinkFrameRead::Status::incomplete)
            return;
        deadline->stop();
        // One connection gets one answer: bytes that come later are no longer looked at.
        disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
        if (frame.status == AppLinkFrameRead::Status::malformed) {
            socket->abort();
            return;
        }
        // A start whose link finds no room is told so: it must not report a hand-over.
        const bool taken = !frame.link || m_queue.push(*frame.link);
        socket->write(taken ? &kAcknowledgement : &kRefusal, 1);
        // Closes only after the answer byte is written, unlike abort, which drops unsent data.
        socket->disconnectFromServer();
        if (taken)
            emit startForwarded();
    });
    deadline->start(m_readTimeout);
    // Bytes may already be waiting when the connection is taken.
    if (socket->bytesAvailable() > 0)
        emit socket->readyRead();
}

}  // namespace kaliro::deep_link
