/*
 * Supplies the refresh interval slider with its steps, maps a stored number of minutes to a step,
 * and words an interval in the active language.
 */
#include "app/nodes/update_interval.h"

#include <algorithm>
#include <cstdlib>

namespace kaliro::nodes {

const QList<int>& updateIntervalChoices()
{
    static const QList<int> choices = [] {
        QList<int> minutes{10, 20, 30};
        for (int hours = 1; hours <= 24; ++hours)
            minutes << hours * 60;
        return minutes;
    }();
    return choices;
}

int nearestIntervalIndex(qint64 minutes)
{
    const QList<int>& choices = updateIntervalChoices();
    int best = 0;
    // The strict comparison keeps the earlier choice on a tie: 45 is 15 away from both 30 and 60
    // and gives index 2, the 30.
    for (int i = 1; i < choices.size(); ++i)
        if (std::llabs(choices[i] - minutes) < std::llabs(choices[best] - minutes))
            best = i;
    return best;
}

QString formatUpdateInterval(qint64 minutes, const AppLocalizations& localizations)
{
    const bool inHours = minutes >= 60;
    // Hours are cut to whole ones and capped: 90 minutes reads "1 Hour", 1500 reads "24 Hours".
    const qint64 count = inHours ? std::min<qint64>(minutes / 60, 24) : minutes;
    const QString number = QString::number(count);
    if (localizations.isChinese())
        return number + (inHours ? QStringLiteral("小时") : QStringLiteral("分钟"));
    const QString unit = inHours ? (count == 1 ? QStringLiteral("Hour") : QStringLiteral("Hours"))
                                 : (count == 1 ? QStringLiteral("Minute") : QStringLiteral("Minutes"));
    return number + QLatin1Char(' ') + unit;
}

}  // namespace kaliro::nodes
