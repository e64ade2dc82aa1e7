#include "tests/support/loopback_http_server.h"

#include <chrono>

namespace kaliro::testenv {

LoopbackHttpServer::LoopbackHttpServer(const std::function<void(httplib::Server&)>& routes)
{
    routes(m_server);
    m_port = m_server.bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    while (!m_server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    m_server.stop();
    m_thread.join();
}

QString LoopbackHttpServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port) + path;
}

}  // namespace kaliro::testenv
