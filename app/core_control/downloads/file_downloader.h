#pragma once

#include "zuel/handler.pb.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <chrono>
#include <vector>

namespace kaliro::core_control {

class CoreClient;

// A transfer that receives nothing for this long fails, so that a stalled server
// gives way to the next source instead of holding its caller.
inline constexpr std::chrono::milliseconds kDownloadStallTimeout{30'000};

// A temporary name beside `dest`: it carries the time and a random part, so parallel
// downloads never share one.
QString downloadTemporaryName(const QString& dest);

// How logs name a download URL: its host and file name, since the path and the query
// of a rule file's URL may carry a token.
QString downloadLogName(const QString& url);

// Plain HTTP GET of `url` into `dest` through a temporary file beside it, renamed
// into place on status 200. Missing parent directories are created first.
// Fails with "download failed: " and the status for any other answer, or when
// nothing arrives for `stallTimeout`; no partial file is left behind. Continue the
// future on a context object.
QFuture<void> downloadDirect(const QString& url, const QString& dest, std::chrono::milliseconds stallTimeout = kDownloadStallTimeout);

// The handlers the core may download through: the usable nodes (last test not
// failed), fastest first, each tagged with its node id.
class DownloadHandlerSource {
public:
    virtual ~DownloadHandlerSource() = default;
    virtual QFuture<std::vector<zuel::HandlerConfig>> usableHandlersFastestFirst() = 0;
};

// Downloads directly and, when that fails, has the core library fetch the file
// through the user's usable nodes, into a temporary name that is renamed into place
// after the core's success: either way `dest` is whole or untouched. When both fail
// the caller gets the core's error; the direct one is only logged.
class FileDownloader {
public:
    FileDownloader(DownloadHandlerSource& handlers, CoreClient& coreClient, std::chrono::milliseconds stallTimeout = kDownloadStallTimeout);
    QFuture<void> download(const QString& url, const QString& dest);

private:
    DownloadHandlerSource& m_handlers;
    CoreClient& m_coreClient;
    std::chrono::milliseconds m_stallTimeout;
};

}  // namespace kaliro::core_control
