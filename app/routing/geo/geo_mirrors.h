#pragma once

#include <QList>
#include <QString>

namespace kaliro::routing {

// One place a full geo file is downloaded from, and optionally the URL of a file
// holding its SHA-256 digest (hexadecimal, as the first word: sha256sum's layout).
struct GeoMirror {
    QString url;
    QString digestUrl;
    bool operator==(const GeoMirror&) const = default;
};

// The mirrors of both full files, each list tried in order.
struct GeoMirrors {
    QList<GeoMirror> geosite;
    QList<GeoMirror> geoip;
    bool isEmpty() const { return geosite.isEmpty() || geoip.isEmpty(); }
};

// Reads a mirror setting: entries separated by ";", each a URL optionally followed by
// "|" and its digest URL; blanks around the parts and empty entries are ignored.
QList<GeoMirror> parseGeoMirrors(const QString& setting);

// The mirrors this program was built with (empty unless the build sets them).
GeoMirrors builtInGeoMirrors();

}  // namespace kaliro::routing
