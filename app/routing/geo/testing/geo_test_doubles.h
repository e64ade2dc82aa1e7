#pragma once

#include "app/base/futures.h"
#include "app/core_control/downloads/file_downloader.h"

#include <QEventLoop>
#include <QFuture>
#include <QObject>

#include <vector>

namespace kaliro::routing::testing {

// No usable node: the file downloader's fallback through the core gets none.
class NoHandlers : public core_control::DownloadHandlerSource {
public:
    QFuture<std::vector<zuel::HandlerConfig>> usableHandlersFastestFirst() override
    {
        return QtFuture::makeReadyFuture(std::vector<zuel::HandlerConfig>());
    }
};

// Runs the event loop until `future` has finished; rethrows its failure.
template <typename T>
void await(QFuture<T> future)
{
    QEventLoop loop;
    QObject context;
    whenFinished(future, &context, [&loop](const Outcome<T>&) { loop.quit(); });
    if (!future.isFinished())
        loop.exec();
    future.waitForFinished();
}

}  // namespace kaliro::routing::testing
