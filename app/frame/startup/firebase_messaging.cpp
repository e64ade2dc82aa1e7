/*
 * Prints a push message's id to standard output and flushes it, so the line is not held in a
 * buffer.
 */
#include "app/frame/startup/firebase_messaging.h"

#include <cstdio>

namespace kaliro::frame {

void firebaseMessagingBackgroundHandler(const PushMessage& message)
{
    std::printf("Handling a background message: %s\n", message.messageId.toUtf8().constData());
    std::fflush(stdout);
}

}  // namespace kaliro::frame
