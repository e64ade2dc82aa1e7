#pragma once

#include "tests/support/loopback_http_server.h"

#include <QString>

#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace kaliro::nodes::testing {

// Subscription bodies on a loopback HTTP server, for tests and benchmarks of updates
// through the core. Each path answers what serve() last gave it; others answer 404.
class SubscriptionServer {
public:
    void serve(const std::string& path, std::string body, int status = 200)
    {
        std::lock_guard lock(m_mutex);
        m_answers[path] = {status, std::move(body)};
    }
    // With a token, as real links carry one.
    QString link(const std::string& path) const
    {
        return m_server.url(QString::fromStdString(path) + QStringLiteral("?token=SECRET"));
    }

private:
    std::mutex m_mutex;
    std::map<std::string, std::pair<int, std::string>> m_answers;
    testenv::LoopbackHttpServer m_server{[this](httplib::Server& server) {
        server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(m_mutex);
            const auto found = m_answers.find(request.path);
            if (found == m_answers.end()) {
                response.status = 404;
                return;
            }
            response.status = found->second.first;
            response.set_content(found->second.second, "text/plain");
        });
    }};
};

}  // namespace kaliro::nodes::testing
