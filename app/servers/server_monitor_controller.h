#pragma once

#include "app/servers/server_core_api.h"
#include "app/store/rows.h"

#include <QObject>
#include <QString>

#include <memory>
#include <variant>

namespace kaliro::servers {

class ServerCalls;

struct ServerMonitorConnecting {};
struct ServerMonitorData {
    zuel::api::MonitorServerResponse sample;
};
struct ServerMonitorError {
    QString text;
};
using ServerMonitorState = std::variant<ServerMonitorConnecting, ServerMonitorData, ServerMonitorError>;

struct StartMonitoringEvent {};
struct RetryMonitoringEvent {};

// The load of one server while its page is open: connecting, then each sample, then
// an error when the stream ends or fails. A retry cancels the running stream and opens
// a new one; a cancelled stream reports nothing. UI thread.
class ServerMonitorController : public QObject {
    Q_OBJECT
public:
    ServerMonitorController(store::SshServer server, ServerCalls& calls, QObject* parent = nullptr);
    ~ServerMonitorController() override;

    const ServerMonitorState& state() const { return m_state; }
    const store::SshServer& server() const { return m_server; }

    void add(StartMonitoringEvent) { startMonitoring(); }
    void add(RetryMonitoringEvent) { startMonitoring(); }
    // Cancels the stream; no state follows.
    void close();

signals:
    void stateChanged();

private:
    void startMonitoring();
    void stopMonitoring();
    void emitState(ServerMonitorState state);
    void fail(const std::exception_ptr& error);

    store::SshServer m_server;
    ServerCalls* m_calls;
    ServerMonitorState m_state;
    std::unique_ptr<MonitorStreamHandle> m_stream;
    quint64 m_generation = 0;
    bool m_closed = false;
};

}  // namespace kaliro::servers
