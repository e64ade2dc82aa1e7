/*
 * Wraps the build's address macros in one shared constant and derives web site pages from it.
 */
#include "app/frame/settings/maker_links.h"

namespace kaliro::frame {

QUrl MakerLinks::page(const QString& path) const
{
    // Works on a copy, as setPath() replaces the whole path.
    QUrl url = website;
    url.setPath(path);
    return url;
}

const MakerLinks& makerLinks()
{
    // The values are matched to the struct's fields by position, and most share the type QUrl, so
    // a swapped pair would still compile.
    static const MakerLinks links{
        QUrl(QStringLiteral(KALIRO_WEBSITE_URL)),
        QUrl(QStringLiteral(KALIRO_SOURCE_URL)),
        QStringLiteral(KALIRO_CONTACT_EMAIL),
        QUrl(QStringLiteral(KALIRO_X_URL)),
        QUrl(QStringLiteral(KALIRO_TELEGRAM_URL)),
        QUrl(QStringLiteral(KALIRO_YOUTUBE_URL)),
        QUrl(QStringLiteral(KALIRO_STORE_URL)),
    };
    return links;
}

}  // namespace kaliro::frame
