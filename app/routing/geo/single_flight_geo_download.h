#pragma once

#include "app/base/single_flight.h"

#include <QFuture>
#include <QObject>

#include <functional>

namespace kaliro::routing {

// Stands in for the geo data manager's downloadAndProcessGeo until routing builds
// it: concurrent callers share one run of the download; when it fails, every caller
// that waited for it fails with its error (the one that started it included), and
// the next call starts a new run.
class SingleFlightGeoDownload : public QObject {
    Q_OBJECT
public:
    using Download = std::function<QFuture<void>()>;
    explicit SingleFlightGeoDownload(Download download, QObject* parent = nullptr);

    QFuture<void> downloadAndProcessGeo();

private:
    Download m_download;
    SingleFlight m_flight;
};

}  // namespace kaliro::routing
