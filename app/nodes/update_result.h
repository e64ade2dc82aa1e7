#pragma once

#include "app/base/localization.h"

#include "zuel/api.pb.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace kaliro::nodes {

// What one update pass of the core reports, as the message bar and the failure
// dialog show it.
struct UpdateResult {
    qint64 success = 0;
    qint64 fail = 0;
    qint64 successNodes = 0;
    // One entry per failed subscription (its key and the reason), by key.
    QList<QPair<QString, QString>> errorReasons;
    // Node lines the core could not parse.
    QStringList failedNodes;

    static UpdateResult fromResponse(const zuel::api::UpdateSubscriptionResponse& response);
    // Whether the failure dialog has anything to show.
    bool hasFailureDetail() const { return !errorReasons.isEmpty() || !failedNodes.isEmpty(); }
};

// "Successfully updated 2 subscriptions, 0 subscriptions failed. …", counts in the
// language's compact notation.
QString updateResultText(const UpdateResult& result, const AppLocalizations& localizations);

}  // namespace kaliro::nodes
