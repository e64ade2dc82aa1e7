/*
 * Finds the first unused "Sub N" by querying one name at a time, each callback starting the next
 * query. With Sub 1 and Sub 3 stored, the second query comes back empty and the result is Sub 2.
 */
#include "app/nodes/import/subscription_name.h"

#include "app/base/futures.h"

namespace kaliro::nodes {

namespace {

void tryName(store::OutboundHandlerDao dao, int n, Completer<QString> done)
{
    const QString name = QStringLiteral("Sub %1").arg(n);
    whenFinished(dao.subscriptionsByName(name), QCoreApplication::instance(),
                 [dao, n, name, done](Outcome<QList<store::Subscription>> taken) {
                     // A failed query ends the search; it does not count as a free name.
                     if (!taken.ok())
                         done.fail(taken.error);
                     else if (taken.value->isEmpty())
                         done.succeed(name);
                     else
                         tryName(dao, n + 1, done);
                 });
}

}  // namespace

QFuture<QString> nextSubscriptionName(const store::OutboundHandlerDao& dao)
{
    Completer<QString> done;
    tryName(dao, 1, done);
    return done.future();
}

}  // namespace kaliro::nodes
