#pragma once

#include "app/base/error.h"
#include "app/base/futures.h"
#include "app/core_control/downloads/file_downloader.h"

namespace kaliro::frame::testing {

// No core here: a download's fallback through the core fails at once.
class NoCoreHandlers : public core_control::DownloadHandlerSource {
public:
    QFuture<std::vector<zuel::HandlerConfig>> usableHandlersFastestFirst() override
    {
        return failedFuture<std::vector<zuel::HandlerConfig>>(Error(QStringLiteral("no core here")));
    }
};

}  // namespace kaliro::frame::testing
