#pragma once

#include "app/store/rows.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QSet>

#include <functional>

namespace kaliro::servers {

// The ids of the SSH servers a deployment runs on; views that show a server follow it
// to show its deployment in progress. One instance, made by the app root. UI thread.
class DeploymentTracker : public QObject {
    Q_OBJECT
public:
    explicit DeploymentTracker(QObject* parent = nullptr) : QObject(parent) {}

    const QSet<qint64>& ids() const { return m_ids; }
    bool isDeploying(qint64 serverId) const { return m_ids.contains(serverId); }
    // Each tells its listeners only when the set changes.
    void add(qint64 serverId);
    void remove(qint64 serverId);

    using Procedure = std::function<QFuture<QList<store::OutboundHandler>>()>;
    // Runs one deployment of `server`: fails with "Server is under deployment" while
    // another runs on it, else marks it, runs `procedure` and clears the mark however
    // it ends (a failure is logged "Failed to deploy" and passed on). The nodes.
    QFuture<QList<store::OutboundHandler>> deploy(const store::SshServer& server, Procedure procedure);

signals:
    void changed();

private:
    QSet<qint64> m_ids;
};

}  // namespace kaliro::servers
