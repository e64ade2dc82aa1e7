#pragma once

#include "zuel/handler.pb.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <vector>

namespace kaliro::core_control {

class CoreClient;

// Plain HTTP GET of `url` into `dest` through a temporary file beside it (its name
// carries the time and a random part, so parallel downloads never share one),
// renamed into place on status 200. Missing parent directories are created first.
// Fails with "download failed: " and the status for any other answer; no partial
// file is left behind. Continue the future on a context object.
QFuture<void> downloadDirect(const QString& url, const QString& dest);

// The handlers the core may download through: the usable nodes (last test not
// failed), fastest first, each tagged with its node id.
class DownloadHandlerSource {
public:
    virtual ~DownloadHandlerSource() = default;
    virtual QFuture<std::vector<zuel::HandlerConfig>> usableHandlersFastestFirst() = 0;
};

// Downloads directly and, when that fails, has the core library fetch the file
// through the user's usable nodes (the core writes dest itself). When both fail the
// caller gets the core's error; the direct one is only logged.
class FileDownloader {
public:
    FileDownloader(DownloadHandlerSource& handlers, CoreClient& coreClient);
    QFuture<void> download(const QString& url, const QString& dest);

private:
    DownloadHandlerSource& m_handlers;
    CoreClient& m_coreClient;
};

}  // namespace kaliro::core_control
