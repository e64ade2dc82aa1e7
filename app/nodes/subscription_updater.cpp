#include "app/nodes/subscription_updater.h"

#include "app/store/app_database.h"

#include <QPointer>

namespace kaliro::nodes {

SubscriptionUpdater::SubscriptionUpdater(core_control::CoreClient& coreClient, store::AppDatabase& database,
                                         store::OutboundHandlerDao nodes, PreferenceStore& prefs, QObject* parent)
    : QObject(parent), m_coreClient(coreClient), m_database(database), m_nodes(nodes), m_prefs(prefs)
{
}

void SubscriptionUpdater::notifyUpdated()
{
    notifyListeners();
    m_database.notifyUpdates({store::TableChange{QStringLiteral("subscriptions"), store::ChangeKind::update}});
}

StreamSubscription SubscriptionUpdater::listenForHandlerChanges(QObject* context, std::function<void()> onChange)
{
    QPointer<QObject> target(context);
    return addListener([target, onChange = std::move(onChange)] {
        if (target)
            QMetaObject::invokeMethod(target, onChange, Qt::AutoConnection);
    });
}

}  // namespace kaliro::nodes
