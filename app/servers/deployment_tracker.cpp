#include "app/servers/deployment_tracker.h"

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

}  // namespace kaliro::servers
