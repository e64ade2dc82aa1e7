#pragma once

#include <httplib.h>

#include <QString>

#include <functional>
#include <thread>

namespace kaliro::testenv {

// A cpp-httplib server on 127.0.0.1 at a free port, answering on a thread of its own
// from the routes `routes` sets up, until it is destroyed. Declare it after whatever
// its handlers use: it must stop before that goes.
class LoopbackHttpServer {
public:
    explicit LoopbackHttpServer(const std::function<void(httplib::Server&)>& routes);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by `path` (with its query, if any).
    QString url(const QString& path = {}) const;

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

}  // namespace kaliro::testenv
