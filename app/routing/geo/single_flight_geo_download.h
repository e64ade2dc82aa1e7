#pragma once

#include "app/base/task.h"

#include <QFuture>
#include <QObject>

#include <functional>
#include <optional>

namespace kaliro::routing {

// The geo data manager's downloadAndProcessGeo, one run at a time: concurrent
// callers share one running task of the download; when it fails,
// every caller that waited for it fails with its error (the one that started it
// included), and the next call starts a new task.
class SingleFlightGeoDownload : public QObject {
    Q_OBJECT
public:
    using Download = Task<void>::Work;
    explicit SingleFlightGeoDownload(Download download, QObject* parent = nullptr);

    // The task under way, or a new one, started.
    Task<void> downloadAndProcessGeo();

private:
    Download m_download;
    std::optional<Task<void>> m_running;
};

}  // namespace kaliro::routing
