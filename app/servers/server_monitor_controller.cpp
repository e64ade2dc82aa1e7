/*
 * Follows one server's load stream and publishes it as a state that is connecting, data or error.
 * Starting and retrying take the same path, which replaces the running stream and raises a
 * generation number that the callbacks compare with their own. An end or a failure of the stream
 * leads to the error state, where samples are ignored until the next start. Closing is final.
 */
#include "app/servers/server_monitor_controller.h"

#include "app/base/app_logger.h"
#include "app/base/error.h"
#include "app/base/notifier.h"
#include "app/core_control/api_client/grpc_error.h"
#include "app/servers/server_calls.h"

namespace kaliro::servers {

namespace {

bool isCancelled(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const core_control::GrpcError& e) {
        return e.code() == grpc::StatusCode::CANCELLED;
    } catch (...) {
        return false;
    }
}

}  // namespace

ServerMonitorController::ServerMonitorController(store::SshServer server, ServerCalls& calls, QObject* parent)
    : QObject(parent), m_server(std::move(server)), m_calls(&calls)
{}

ServerMonitorController::~ServerMonitorController() { close(); }

void ServerMonitorController::close()
{
    stopMonitoring();
    m_closed = true;
}

void ServerMonitorController::emitState(ServerMonitorState state)
{
    if (m_closed)
        return;
    m_state = std::move(state);
    emit stateChanged();
}

void ServerMonitorController::stopMonitoring()
{
    if (m_stream)
        m_stream->cancel();
    m_stream.reset();
}

void ServerMonitorController::startMonitoring()
{
    if (m_closed)
        return;
    // Leaving the error state comes first, because onMessage drops samples while that state is
    // held.
    emitState(ServerMonitorConnecting{});
    stopMonitoring();
    const quint64 generation = ++m_generation;
    core_control::StreamHandlers<zuel::api::MonitorServerResponse> handlers;
    // Only the stream stored last reports: an older one is cancelled.
    handlers.onMessage = [this, generation](const zuel::api::MonitorServerResponse& sample) {
        if (generation != m_generation || std::holds_alternative<ServerMonitorError>(m_state))
            return;
        emitState(ServerMonitorData{sample});
    };
    handlers.onDone = [this, generation] {
        if (generation != m_generation)
            return;
        // The ended handle goes before the signal: a listener that retries from stateChanged
        // stores a new stream, which a later reset would drop.
        m_stream.reset();
        emitState(ServerMonitorError{QStringLiteral("连接断开")});
    };
    handlers.onError = [this, generation](const std::exception_ptr& error) {
        if (generation != m_generation || isCancelled(error))
            return;
        fail(error);
    };
    m_stream = m_calls->monitorServer(m_server, this, std::move(handlers));
}

// A failure arriving in the error state is still shown and logged, but the first error's text
// stays in the state.
void ServerMonitorController::fail(const std::exception_ptr& error)
{
    if (m_closed)
        return;
    const QString text = errorText(error);
    showSnackbar(text);
    appLogger().error(QStringLiteral("server status error"), text);
    if (!std::holds_alternative<ServerMonitorError>(m_state)) {
        stopMonitoring();
        emitState(ServerMonitorError{text});
    }
}

}  // namespace kaliro::servers
