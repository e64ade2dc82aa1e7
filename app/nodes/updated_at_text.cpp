#include "app/nodes/updated_at_text.h"

#include <QDateTime>
#include <QLocale>

namespace kaliro::nodes {

QString updatedAtText(qint64 lastSuccessUpdateMs, const AppLocalizations& localizations)
{
    if (lastSuccessUpdateMs <= 0)
        return {};
    const bool chinese = localizations.isChinese();
    const QLocale locale(chinese ? QLocale::Chinese : QLocale::English, chinese ? QLocale::China : QLocale::UnitedStates);
    const QString when = locale.toString(QDateTime::fromMSecsSinceEpoch(lastSuccessUpdateMs), QStringLiteral("dddd, HH:mm"));
    return (chinese ? QStringLiteral("更新于") : QStringLiteral("Updated at")) + QLatin1Char(' ') + when;
}

}  // namespace kaliro::nodes
