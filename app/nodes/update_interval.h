#pragma once

#include "app/base/localization.h"

#include <QList>
#include <QString>

namespace kaliro::nodes {

// The refresh intervals the slider offers, in minutes: 10, 20, 30, then every whole
// hour up to 24 hours (27 choices).
const QList<int>& updateIntervalChoices();

// The position of the choice nearest to `minutes` (the earlier one on a tie): a
// stored value that is not a choice shows as the nearest without being written.
int nearestIntervalIndex(qint64 minutes);

// "10 Minutes", "1 Hour", "24 Hours"; "10分钟", "1小时".
QString formatUpdateInterval(qint64 minutes, const AppLocalizations& localizations);

}  // namespace kaliro::nodes
