/*
 * Lets callers share one geo download: the first call starts it and keeps its future in m_running,
 * and calls made before it settles get that same future.
 */
#include "app/core_control/config/single_flight_geo_download.h"

#include <QPromise>

#include <memory>

namespace kaliro::core_control {

SingleFlightGeoDownload::SingleFlightGeoDownload(Download download, QObject* parent)
    : QObject(parent), m_download(std::move(download))
{
}

QFuture<void> SingleFlightGeoDownload::downloadAndProcessGeo()
{
    if (m_running)
        return *m_running;
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> shared = promise->future();
    m_running = shared;
    const auto settle = [this, promise](std::exception_ptr error) {
        // Cleared before the promise finishes, so that a continuation which asks again starts a
        // new download instead of getting the settled one.
        m_running.reset();
        if (error)
            promise->setException(error);
        promise->finish();
    };
    try {
        m_download().then(this, [settle](QFuture<void> done) {
            try {
                done.waitForFinished();
                settle(nullptr);
            } catch (...) {
                settle(std::current_exception());
            }
        });
    } catch (...) {
        settle(std::current_exception());
    }
    // Returns the local copy because a download that throws at once has already cleared m_running.
    return shared;
}

}  // namespace kaliro::core_control
