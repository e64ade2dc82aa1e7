#pragma once

#include <QFuture>

namespace kaliro::core_control {
class CoreClient;
}

namespace kaliro::frame {

// The core API client's start (not awaited by the start-up). The client logs and
// reports a failed start; here it is shown: "Failed to init grpc client: " and the
// reason in the current language, or nothing before the interface has a language.
QFuture<void> startCoreClient(core_control::CoreClient& client);

}  // namespace kaliro::frame
