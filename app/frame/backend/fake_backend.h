#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <functional>
#include <string>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace kaliro::frame {

// A stand-in for the hosted back-end on plain http or https: the endpoints the client uses,
// with the e-mailed codes, browser sign-in codes, sessions and refresh tokens it
// issued, failures a test scripts per endpoint, and what each endpoint was last sent.
// The tests start it on a loopback port; tools/fake_backend.cpp runs it for a
// developer. Thread-safe: the server answers on threads of its own.
class FakeBackend {
public:
    enum class Endpoint { otp, verify, authorize, exchange, refresh, logout, function, uploadLogs };

    struct Options {
        QString publicKey;  // the key every request but the browser's must carry
        qint64 expiresInSeconds = 3600;
        // Called for each e-mailed code with the address, the code and the sign-in link.
        std::function<void(const QString& email, const QString& code, const QString& link)> onCodeSent;
        // Both set: it listens over https with this certificate and key (PEM).
        std::string certificatePem{};
        std::string privateKeyPem{};
        // The key the log upload's signature is checked with.
        QByteArray logUploadKey{};
    };

    // A log upload whose signature held.
    struct UploadedLog {
        QString body;
        QString version;
    };

    // What an endpoint was last sent.
    struct Request {
        int count = 0;
        QJsonObject body;
        QMap<QString, QString> headers;  // names in lower case
        QMap<QString, QString> query;
    };

    // Listens on `host` at `port` (0: any free port); throws std::runtime_error when it cannot.
    explicit FakeBackend(Options options, const QString& host = QStringLiteral("127.0.0.1"), int port = 0);
    ~FakeBackend();
    FakeBackend(const FakeBackend&) = delete;
    FakeBackend& operator=(const FakeBackend&) = delete;

    QString url() const;

    // Every later request to `endpoint` is answered with `status` and {"code", "message"}.
    void fail(Endpoint endpoint, int status, const QString& message, const QString& code = {});
    void clearFailures();
    // The codes e-mailed so far count as expired.
    void expireCodes();
    // Every refresh token issued so far is refused from now on.
    void revokeRefreshTokens();

    QString lastEmailedCode() const;
    QString lastChallenge() const;
    Request lastRequest(Endpoint endpoint) const;
    bool hasUser(const QString& email) const;
    // Sessions issued and not yet ended by a sign-out or a renewal.
    int liveSessions() const;
    // Every accepted log upload, in the order received.
    std::vector<UploadedLog> uploadedLogs() const;

private:
    struct State;
    using EndpointOf = std::function<Endpoint(const httplib::Request&)>;
    using Handler = std::function<void(State&, Endpoint, const httplib::Request&, httplib::Response&)>;
    // Records each request, checks the public key where `needsKey`, answers a scripted
    // failure, and otherwise runs `handler`, all under the state's lock.
    void route(const char* method, const char* path, EndpointOf endpointOf, bool needsKey, Handler handler);

    Options m_options;
    std::unique_ptr<State> m_state;
    mutable std::mutex m_mutex;
    std::unique_ptr<httplib::Server> m_server;
    QString m_url;
    std::thread m_thread;
};

}  // namespace kaliro::frame
