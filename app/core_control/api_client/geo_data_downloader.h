#pragma once

#include "app/base/error.h"
#include "app/base/task.h"

#include <exception>

namespace kaliro::core_control {

// The geo data manager's download of the full geo files, as the GeoIP wrapper and the
// configuration build need it.
class GeoDataDownloader {
public:
    virtual ~GeoDataDownloader() = default;
    // Without a download source nothing is attempted (and nothing shown): a lookup
    // that needs the files fails with GeoDataUnavailable instead.
    virtual bool hasDownloadSource() const = 0;
    // Concurrent callers share one running task.
    virtual Task<void> downloadAndProcessGeo() = 0;
};

// The geo files a lookup needs are missing and cannot be downloaded.
class GeoDataUnavailable : public Error {
public:
    GeoDataUnavailable() : Error(QStringLiteral("geo data is not available: no download source is configured")) {}
};

inline bool isGeoDataUnavailable(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const GeoDataUnavailable&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace kaliro::core_control
