#pragma once

#include <httplib.h>

#include <QString>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace kaliro::nodes::testing {

// Subscription bodies on a loopback HTTP server, for tests and benchmarks of updates
// through the core. Each path answers what serve() last gave it; others answer 404.
class SubscriptionServer {
public:
    SubscriptionServer()
    {
        m_server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(m_mutex);
            const auto found = m_answers.find(request.path);
            if (found == m_answers.end()) {
                response.status = 404;
                return;
            }
            response.status = found->second.first;
            response.set_content(found->second.second, "text/plain");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    ~SubscriptionServer()
    {
        m_server.stop();
        m_thread.join();
    }

    void serve(const std::string& path, std::string body, int status = 200)
    {
        std::lock_guard lock(m_mutex);
        m_answers[path] = {status, std::move(body)};
    }
    // With a token, as real links carry one.
    QString link(const std::string& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2?token=SECRET").arg(m_port).arg(QString::fromStdString(path));
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::map<std::string, std::pair<int, std::string>> m_answers;
};

}  // namespace kaliro::nodes::testing
