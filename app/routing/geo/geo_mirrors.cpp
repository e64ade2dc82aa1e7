/*
 * Turns the build's two mirror settings into ordered lists of download URLs with optional digest
 * URLs.
 */
#include "app/routing/geo/geo_mirrors.h"

#include "geo_mirror_settings.h"

#include <QStringList>

namespace kaliro::routing {

QList<GeoMirror> parseGeoMirrors(const QString& setting)
{
    QList<GeoMirror> mirrors;
    for (const QString& entry : setting.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList parts = entry.split(QLatin1Char('|'));
        // value() gives an empty string for an absent part: "a|b; c" yields {a, b} and {c, empty},
        // and "|b" is dropped.
        GeoMirror mirror{parts.value(0).trimmed(), parts.value(1).trimmed()};
        if (!mirror.url.isEmpty())
            mirrors << mirror;
    }
    return mirrors;
}

GeoMirrors builtInGeoMirrors()
{
    return {parseGeoMirrors(QString::fromUtf8(settings::kGeositeMirrors)), parseGeoMirrors(QString::fromUtf8(settings::kGeoipMirrors))};
}

}  // namespace kaliro::routing
