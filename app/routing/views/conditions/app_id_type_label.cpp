/*
 * Gives the label of an application matcher's type, in English or Chinese as tr2 picks; a value
 * outside the three cases yields the untranslated "Unknown".
 */
#include "app/routing/views/conditions/app_id_type_label.h"

#include "app/base/localization.h"

namespace kaliro::routing {

QString appIdTypeLabel(zuel::AppIdType type)
{
    switch (type) {
    case zuel::Keyword: return tr2(QStringLiteral("Keyword"), QStringLiteral("关键字"));
    case zuel::Prefix: return tr2(QStringLiteral("Prefix"), QStringLiteral("前缀"));
    case zuel::Exact: return tr2(QStringLiteral("Exact"), QStringLiteral("精确"));
    default: break;
    }
    return QStringLiteral("Unknown");
}

}  // namespace kaliro::routing
