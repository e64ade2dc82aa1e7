/*
 * Uses the set of server ids as a lock for each server: deploy refuses an id already in it, adds
 * the id, runs the procedure and removes the id once the future settles.
 */
#include "app/servers/deployment_tracker.h"

#include "app/base/app_logger.h"
#include "app/base/error.h"
#include "app/base/futures.h"

#include <QPointer>

namespace kaliro::servers {

void DeploymentTracker::add(qint64 serverId)
{
    if (m_ids.contains(serverId))
        return;
    m_ids.insert(serverId);
    emit changed();
}

void DeploymentTracker::remove(qint64 serverId)
{
    if (m_ids.remove(serverId))
        emit changed();
}

QFuture<QList<store::OutboundHandler>> DeploymentTracker::deploy(const store::SshServer& server, Procedure procedure)
{
    using Nodes = QList<store::OutboundHandler>;
    if (isDeploying(server.id))
        return failedFuture<Nodes>(Error(QStringLiteral("Server is under deployment")));
    add(server.id);
    QFuture<Nodes> running;
    try {
        running = procedure();
    } catch (...) {
        // A procedure that throws before it returns a future takes the same way out as one that
        // fails later, so the mark is cleared in both cases.
        running = failedFuture<Nodes>(std::current_exception());
    }
    Completer<Nodes> done;
    QPointer<DeploymentTracker> self(this);
    // The application is the context, so the result reaches the caller even when the tracker is
    // gone. The mark is cleared before the result is passed on, which lets a listener start the
    // next deployment at once.
    whenFinished(running, QCoreApplication::instance(), [self, done, id = server.id](Outcome<Nodes> outcome) {
        if (!outcome.ok())
            appLogger().error(QStringLiteral("Failed to deploy"), errorText(outcome.error));
        if (self)
            self->remove(id);
        done.settle(std::move(outcome));
    });
    return done.future();
}

}  // namespace kaliro::servers
