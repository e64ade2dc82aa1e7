/*
 * Words the times of a subscription's last success and last failed attempt; both texts share one
 * weekday and time format.
 */
#include "app/nodes/updated_at_text.h"

#include <QDateTime>
#include <QLocale>

namespace kaliro::nodes {
namespace {

QString localWeekdayAndTime(qint64 ms, bool chinese)
{
    // The locale follows the app's language, not the system's, so the weekday matches the words
    // around it.
    const QLocale locale(chinese ? QLocale::Chinese : QLocale::English, chinese ? QLocale::China : QLocale::UnitedStates);
    return locale.toString(QDateTime::fromMSecsSinceEpoch(ms), QStringLiteral("dddd, HH:mm"));
}

}  // namespace

QString updatedAtText(qint64 lastSuccessUpdateMs, const AppLocalizations& localizations)
{
    if (lastSuccessUpdateMs <= 0)
        return {};
    const bool chinese = localizations.isChinese();
    return (chinese ? QStringLiteral("更新于") : QStringLiteral("Updated at")) + QLatin1Char(' ') +
           localWeekdayAndTime(lastSuccessUpdateMs, chinese);
}

QString updateFailedAtText(qint64 lastUpdateMs, qint64 lastSuccessUpdateMs, const AppLocalizations& localizations)
{
    // Equal times mean the last attempt succeeded. An attempt at 2000 after a success at 1000
    // gives a text.
    if (lastUpdateMs <= 0 || lastUpdateMs <= lastSuccessUpdateMs)
        return {};
    const bool chinese = localizations.isChinese();
    return (chinese ? QStringLiteral("更新失败于") : QStringLiteral("Update failed at")) + QLatin1Char(' ') +
           localWeekdayAndTime(lastUpdateMs, chinese);
}

}  // namespace kaliro::nodes
