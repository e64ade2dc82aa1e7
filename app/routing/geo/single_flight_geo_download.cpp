/*
 * Keeps the started task and returns it to callers until it has ended; a call after that replaces
 * it with a freshly started one.
 */
#include "app/routing/geo/single_flight_geo_download.h"

namespace kaliro::routing {

SingleFlightGeoDownload::SingleFlightGeoDownload(Download download, QObject* parent) : QObject(parent), m_download(std::move(download)) {}

Task<void> SingleFlightGeoDownload::downloadAndProcessGeo()
{
    if (!m_running || m_running->handle().isEnded()) {
        m_running.emplace(this, m_download);
        m_running->start();
    }
    return *m_running;
}

}  // namespace kaliro::routing
