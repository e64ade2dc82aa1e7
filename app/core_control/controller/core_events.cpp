/*
 * Keeps one server stream open to the running core and turns each message on it into an action in
 * the app. watch() opens the stream when the runner reports a connected core; onMessage() then
 * publishes the node in use, reloads a node in the attached list, passes on a subscription update,
 * or hands a node error to onHandlerError(). A stream that ends or fails is dropped and the runner
 * is polled, which can lead back to watch().
 */
#include "app/core_control/controller/core_events.h"

#include "app/core_control/config/outbound_sections.h"
#include "app/core_control/controller/controller_links.h"
#include "app/core_control/controller/core_store_access.h"
#include "app/core_control/controller/run_lifecycle.h"
#include "app/core_control/controller/stream_opening.h"
#include "app/base/app_logger.h"
#include "app/base/flow.h"
#include "app/base/preference_store.h"

namespace kaliro::core_control {

using namespace zuel::clientgrpc;

// The run, preferences, store and connection are held by reference and must outlive this object;
// the usability tester takes its own copy of the node access object.
CoreEvents::CoreEvents(QObject* context, RunLifecycle& run, PreferenceStore& prefs, CoreStoreAccess& store, ClientConnection& connection,
                       HandlerUsability::HandlerUsable handlerUsable, SubscriptionUpdaterLink* subscriptionUpdater)
    : m_context(context), m_run(run), m_prefs(prefs), m_store(store), m_connection(connection),
      m_usability(context, store.nodes(), std::move(handlerUsable)), m_subscriptionUpdater(subscriptionUpdater)
{}

CoreEvents::~CoreEvents() { cancel(); }

void CoreEvents::watch()
{
    // Polling the runner can report a new status, and that report opens or cancels
    // this stream itself (watch() and cancel() run again inside pollRunner()): the
    // stream is looked at again after the poll, so that it is opened once at most.
    if (m_communicate || m_run.pollRunner() != ElvoStatus::connected || m_communicate)
        return;
    using Stream = ServerStream<CommunicateMessage>;
    // The handlers hold a plain `this`, so none may run once this object is gone; the destructor
    // therefore cancels a stream that is still open.
    auto stream = std::make_shared<Stream>(m_context, Stream::Handlers{[this](const CommunicateMessage& message) { onMessage(message); },
                                                                       [this](const std::exception_ptr& error) { onError(error); },
                                                                       [this] {
                                                                           // Dropped before the poll: a watch() called from
                                                                           // inside pollRunner() would otherwise take the ended
                                                                           // stream for an open one and return.
                                                                           cancel();
                                                                           m_run.pollRunner();
                                                                       }});
    // Set before the call is started, so that isOpen() is already true and a further watch()
    // returns while this stream is being opened.
    m_communicate = stream;
    openOverConnection<CommunicateMessage>(
        m_connection, m_context, stream, CommunicateRequest(),
        [](auto* async, auto* call, auto* request, auto* reactor) { async->Communicate(call, request, reactor); });
}

void CoreEvents::cancel()
{
    // The member is emptied before the stream is cancelled, so code that runs inside
    // stream->cancel() finds no open stream, and a second cancel() does nothing.
    if (auto stream = std::exchange(m_communicate, nullptr))
        stream->cancel();
}

void CoreEvents::onMessage(const CommunicateMessage& message)
{
    if (message.has_handlererror()) {
        onHandlerError(message.handlererror());
    } else if (message.has_handlerbeingused()) {
        appLogger().info(QStringLiteral("handler being used, ") + QString::fromStdString(message.handlerbeingused().tag4()) +
                         QStringLiteral(", ") + QString::fromStdString(message.handlerbeingused().tag6()));
        // Goes out on the same stream as the empty message of clearHandlerInUse(), which stands
        // for no node in use.
        m_handlerInUse.publish(message.handlerbeingused());
    } else if (message.has_handlerupdated()) {
        const quint32 id = message.handlerupdated().id();
        appLogger().debug(QStringLiteral("handler updated, ") + QString::number(id));
        if (m_nodeList)
            m_nodeList->reloadNode(id);
    } else if (message.has_subscriptionupdate()) {
        appLogger().debug(QStringLiteral("subscription update"));
        if (m_subscriptionUpdater)
            m_subscriptionUpdater->notifyUpdated();
    }
}

void CoreEvents::onError(const std::exception_ptr& error)
{
    // As long as the failed stream is still held, a watch() called from this poll opens no other.
    // The second poll, after cancel(), finds the place empty.
    m_run.pollRunner();
    appLogger().error(QStringLiteral("communicate stream on error"), errorText(error));
    cancel();
    appLogger().debug(QStringLiteral("current status: ") + elvoStatusText(m_run.pollRunner()));
}

void CoreEvents::onHandlerError(const HandlerError& handlerError)
{
    const QString tag = QString::fromStdString(handlerError.tag());
    appLogger().log(LogLevel::info, tag + QStringLiteral(" handler error"), QString::fromStdString(handlerError.error()));
    // Outside manual selection a node error is only logged; the node is neither tested again nor
    // changed in the store.
    if (m_prefs.proxySelectorMode() != ProxySelectorMode::manual)
        return;
    const std::optional<qint64> id = nodeIdOfTag(handlerError.tag());
    if (!id)
        return;
    // Only a node whose usability changed is reloaded; a failed look-up changes nothing.
    flow(m_context, m_store.nodeById(*id)).then([this](const std::optional<store::OutboundHandler>& found) {
        if (!found)
            return;
        // The row as it was before the test is kept for the comparison below. With ok 1 before, a
        // reply with ping 0 stores -1 and the node is reloaded; a reply that stores 1 again
        // reloads nothing.
        const store::OutboundHandler node = *found;
        flow(m_context, m_usability.update(node)).then([this, node](const std::optional<store::OutboundHandler>& updated) {
            if (updated && updated->ok != node.ok && m_nodeList)
                m_nodeList->reloadNode(node.id);
        });
    });
}

}  // namespace kaliro::core_control
