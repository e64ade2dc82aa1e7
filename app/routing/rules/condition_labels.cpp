/*
 * Turns a stored match type into the text shown to the user. Both functions switch on the raw
 * number and hand tr2 an English and a Chinese wording to choose from.
 */
#include "app/routing/rules/condition_labels.h"

#include "app/base/localization.h"

namespace kaliro::routing {

QString domainTypeLabel(int type)
{
    switch (type) {
    case zuel::common::geo::Plain: return tr2(QStringLiteral("Keyword"), QStringLiteral("关键字"));
    case zuel::common::geo::Regex: return tr2(QStringLiteral("Regular Expression"), QStringLiteral("正则"));
    case zuel::common::geo::RootDomain: return tr2(QStringLiteral("Root Domain"), QStringLiteral("根域名"));
    case zuel::common::geo::Full: return tr2(QStringLiteral("Exact"), QStringLiteral("精确"));
    // Skips tr2, so an unlisted number such as 9 reads the same in both languages.
    default: return QStringLiteral("Unknown");
    }
}

QString appIdTypeLabel(int type)
{
    switch (type) {
    case zuel::Keyword: return tr2(QStringLiteral("Keyword"), QStringLiteral("关键字"));
    case zuel::Prefix: return tr2(QStringLiteral("Prefix"), QStringLiteral("前缀"));
    case zuel::Exact: return tr2(QStringLiteral("Exact"), QStringLiteral("精确"));
    default: return QStringLiteral("Unknown");
    }
}

}  // namespace kaliro::routing
