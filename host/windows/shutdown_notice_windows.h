#pragma once

#include "host/channels/message_app_api.h"

#include <windows.h>

#include <chrono>

namespace kaliro::win32host {

// The process's one shutdown-notice sender: set by the main window from its creation
// until its destruction, absent outside that span.
void setShutdownNotifier(zuel::MessageAppApi* notifier);
zuel::MessageAppApi* shutdownNotifier();

// How long the notice waits for the application's answer (5 seconds unless a test says
// otherwise).
void setShutdownNoticeLimit(std::chrono::milliseconds limit);

// Tells the application that the session ends and dispatches this thread's messages
// until it has answered, the limit has passed, `window` is gone or a quit message came
// (which is posted again). Windows ends the process soon after WM_ENDSESSION returns, so
// the application gets its moment here. Nothing when no sender is set.
void notifyShutdownAndWait(HWND window);

}  // namespace kaliro::win32host
