#pragma once

#include <QString>

namespace kaliro::frame {

// A push message as the push facility hands it over.
struct PushMessage {
    QString messageId;
};

// The push facility's background entry point: prints "Handling a background message: "
// and the message id on the console. The application never registers it itself.
void firebaseMessagingBackgroundHandler(const PushMessage& message);

}  // namespace kaliro::frame
