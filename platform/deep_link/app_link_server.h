#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <optional>
#include <string>

class QLocalServer;
class QLocalSocket;

namespace kaliro::deep_link {

// The running instance's end of the single-instance socket: every later start of the
// program connects, sends its link (or none) and waits for the acknowledgement. A
// connection that sends more than one bounded frame, or does not finish within the
// time limit, is dropped without effect.
class AppLinkServer : public QObject {
    Q_OBJECT
public:
    explicit AppLinkServer(std::chrono::milliseconds readTimeout = std::chrono::seconds(5), QObject* parent = nullptr);
    ~AppLinkServer() override;

    // Listens on the socket at this full path, readable and writable by this user only.
    // A socket file left by a dead instance is removed first: the caller holds the lock
    // under which no live instance can be listening there. False when it cannot listen.
    bool listen(const QString& socketPath, QString* error = nullptr);
    QString socketPath() const;

signals:
    // A later start was handed over; `link` is its link argument, if it had one.
    void startForwarded(std::optional<std::string> link);

private:
    void accept();
    void follow(QLocalSocket* socket);

    QLocalServer* m_server;
    std::chrono::milliseconds m_readTimeout;
};

}  // namespace kaliro::deep_link
