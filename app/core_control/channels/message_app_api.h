#pragma once

#include "platform/embedding/binary_messenger.h"

#include <QFuture>

namespace kaliro::core_control {

// Who acts on the host's notice that Windows is logging off or shutting down (the
// core controller).
class ShutdownNoticeReceiver {
public:
    virtual ~ShutdownNoticeReceiver() = default;
    virtual QFuture<void> notifyShutdown() = 0;
};

// The one channel the host program calls in the application.
class MessageAppApi {
public:
    // Installs the notifyShutdown handler: each message (its content ignored) runs
    // receiver.notifyShutdown() and answers [] on success, [code, message, details]
    // for a ChannelError, and ["error", text, none] for any other failure. The
    // receiver must outlive the messenger's handlers.
    static void setUp(embedding::BinaryMessenger& messenger, ShutdownNoticeReceiver& receiver);
    // Removes the handler again, before its receiver goes.
    static void tearDown(embedding::BinaryMessenger& messenger);
};

}  // namespace kaliro::core_control
