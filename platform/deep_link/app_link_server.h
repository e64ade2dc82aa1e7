#pragma once

#include <QObject>
#include <QString>

#include <chrono>

class QLocalServer;
class QLocalSocket;

namespace kaliro::deep_link {

class AppLinkQueue;

// The running instance's end of the single-instance socket: every later start of the
// program connects, sends its link (or none) and waits for the answer. The link goes
// to the queue at once (from the socket's first moment, before any window exists); the
// start is acknowledged only when the queue kept it, and refused otherwise. A
// connection that sends more than one bounded frame, or does not finish within the
// time limit, is dropped without effect.
class AppLinkServer : public QObject {
    Q_OBJECT
public:
    explicit AppLinkServer(AppLinkQueue& queue, std::chrono::milliseconds readTimeout = std::chrono::seconds(5),
                           QObject* parent = nullptr);
    ~AppLinkServer() override;

    // Listens on the socket at this full path, readable and writable by this user only.
    // A socket file left by a dead instance is removed first: the caller holds the lock
    // under which no live instance can be listening there. False when it cannot listen.
    bool listen(const QString& socketPath, QString* error = nullptr);
    QString socketPath() const;

signals:
    // A later start was handed over (its link, if it had one, is in the queue).
    void startForwarded();

private:
    void accept();
    void follow(QLocalSocket* socket);

    AppLinkQueue& m_queue;
    QLocalServer* m_server;
    std::chrono::milliseconds m_readTimeout;
};

}  // namespace kaliro::deep_link
