#include "app/routing/geo/single_flight_geo_download.h"

namespace kaliro::routing {

SingleFlightGeoDownload::SingleFlightGeoDownload(Download download, QObject* parent)
    : QObject(parent), m_download(std::move(download)), m_flight(this)
{
}

QFuture<void> SingleFlightGeoDownload::downloadAndProcessGeo() { return m_flight.run(m_download); }

}  // namespace kaliro::routing
