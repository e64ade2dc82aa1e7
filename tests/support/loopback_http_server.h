#pragma once

#include <httplib.h>

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace kaliro::testenv {

// A fresh P-256 key and a certificate for 127.0.0.1 that is its own CA (a day long), in
// PEM form: for a server of another library (the fake back-end) that a test's client
// must trust.
struct LoopbackCertificate {
    std::string certificatePem;
    std::string privateKeyPem;
};
LoopbackCertificate loopbackTestCertificate();

// A cpp-httplib server on 127.0.0.1 at a free port, answering on a thread of its own
// from the routes `routes` sets up, until it is destroyed. Declare it after whatever
// its handlers use: it must stop before that goes.
class LoopbackHttpServer {
public:
    enum class Scheme { http, https };

    // With `https` the server presents a certificate of its own for 127.0.0.1,
    // self-signed as a test CA: a client trusts it through caCertificatePem().
    explicit LoopbackHttpServer(const std::function<void(httplib::Server&)>& routes, Scheme scheme = Scheme::http);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int port() const { return m_port; }
    // "http://127.0.0.1:<port>" (or "https://…") followed by `path` (with its query, if any).
    QString url(const QString& path = {}) const;
    // The test CA's certificate in PEM form; empty for plain HTTP.
    const std::string& caCertificatePem() const { return m_caPem; }

private:
    Scheme m_scheme;
    std::string m_caPem;
    std::unique_ptr<httplib::Server> m_server;
    int m_port = 0;
    std::thread m_thread;
};

}  // namespace kaliro::testenv
