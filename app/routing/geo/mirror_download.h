#pragma once

#include "app/routing/geo/geo_mirrors.h"

#include <QFuture>
#include <QList>
#include <QString>

namespace kaliro::core_control {
class FileDownloader;
}

namespace kaliro::routing {

// Downloads one full geo file, trying the mirrors in order until one succeeds. Each
// mirror's file goes to a temporary name beside `target` and is checked (not empty;
// its SHA-256 equal to the mirror's digest file where it has one) before it is
// renamed over `target`, so `target` only ever holds a whole, checked file. A failed
// mirror is logged at debug level as "download failed: " and the reason; when every
// mirror failed the result fails with "all download failed". UI thread; the hashing
// runs off it.
QFuture<void> downloadFromMirrors(core_control::FileDownloader& downloader, const QList<GeoMirror>& mirrors, const QString& target);

// The check and the rename: throws kaliro::Error when `download` is empty, when
// `digestFile` (unless empty) names no SHA-256 or another one than the download's.
// Blocking.
void checkAndPlaceGeoDownload(const QString& download, const QString& digestFile, const QString& target);

}  // namespace kaliro::routing
