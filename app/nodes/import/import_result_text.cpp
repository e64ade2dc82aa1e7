/*
 * Builds the import summary in Chinese or English, falling back to default-constructed
 * localizations when none is active.
 */
#include "app/nodes/import/import_result_text.h"

#include "app/base/localization.h"

namespace kaliro::nodes {

QString importResultText(qint64 decoded, qint64 failed)
{
    const AppLocalizations localizations = currentLocalizations().value_or(AppLocalizations{});
    // These are display texts only; the English wording tests the raw numbers, so 0 gives nodes
    // and 1 gives node.
    const QString got = localizations.compactCount(decoded);
    const QString lost = localizations.compactCount(failed);
    if (localizations.isChinese())
        return QStringLiteral("成功获取%1个节点，失败%2个节点").arg(got, lost);
    // English plural rule: the singular only for exactly one.
    return QStringLiteral("Successfully got %1 %2, %3 %4")
        .arg(got, decoded == 1 ? QStringLiteral("node") : QStringLiteral("nodes"), lost,
             failed == 1 ? QStringLiteral("node failed") : QStringLiteral("nodes failed"));
}

}  // namespace kaliro::nodes
