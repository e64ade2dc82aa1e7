#pragma once

#include "app/store/rows.h"

#include <QSet>
#include <QString>

#include <variant>

namespace kaliro::nodes {

// What the subscription panel shows of running updates. Immutable: a change is a
// copy with one field replaced.
struct SubscriptionsState {
    // An update of every subscription runs.
    bool updatingAll = false;
    // Subscriptions whose own update (or add, or edit) runs.
    QSet<qint64> updatingIds;

    SubscriptionsState withUpdatingAll(bool value) const
    {
        SubscriptionsState next = *this;
        next.updatingAll = value;
        return next;
    }
    SubscriptionsState withUpdatingIds(QSet<qint64> ids) const
    {
        SubscriptionsState next = *this;
        next.updatingIds = std::move(ids);
        return next;
    }
    bool isUpdating(qint64 id) const { return updatingIds.contains(id); }
    // A subscription's own update button works only while neither it nor all run.
    bool canUpdate(qint64 id) const { return !updatingAll && !isUpdating(id); }
    bool operator==(const SubscriptionsState&) const = default;
};

// A subscription's name and link as a form fills them in place: what the edit
// dialog and the Subscription tab of the add page return.
struct SubscriptionInput {
    QString name;
    QString link;
    bool operator==(const SubscriptionInput&) const = default;
};

struct AddSubscriptionEvent {
    QString name;
    QString link;
};
struct EditSubscriptionEvent {
    qint64 id = 0;
    QString name;
    QString link;
};
struct UpdateSubscriptionEvent {
    store::Subscription subscription;
};
struct UpdateAllSubscriptionsEvent {};

using SubscriptionsEvent =
    std::variant<AddSubscriptionEvent, EditSubscriptionEvent, UpdateSubscriptionEvent, UpdateAllSubscriptionsEvent>;

}  // namespace kaliro::nodes
