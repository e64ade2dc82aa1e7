// Windows only: the shutdown notice at the end of the user's session.
#include "host/windows/shutdown_notice_windows.h"

#include <cstdio>
#include <memory>
#include <optional>

namespace kaliro::win32host {

namespace {

zuel::MessageAppApi* g_notifier = nullptr;
std::chrono::milliseconds g_limit{5000};

}  // namespace

void setShutdownNotifier(zuel::MessageAppApi* notifier)
{
    g_notifier = notifier;
}

zuel::MessageAppApi* shutdownNotifier()
{
    return g_notifier;
}

void setShutdownNoticeLimit(std::chrono::milliseconds limit)
{
    g_limit = limit;
}

void notifyShutdownAndWait(HWND window)
{
    if (!g_notifier)
        return;
    // Shared with the callbacks: a reply after the wait has given up finds it still there.
    auto answered = std::make_shared<bool>(false);
    g_notifier->notifyShutdown(
        [answered] {
            std::printf("Notify Shutdown succeeded!\n");
            std::fflush(stdout);
            *answered = true;
        },
        [answered](const zuel::ChannelError& error) {
            std::fprintf(stderr, "Notify Shutdown failed: %s\n", error.message.c_str());
            *answered = true;
        });

    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(g_limit.count());
    std::optional<WPARAM> quit;
    while (!*answered && !quit && IsWindow(window)) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline)
            break;
        MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(deadline - now), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        MSG message;
        while (!*answered && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                quit = message.wParam;
                break;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    // The program's own message loop must still see the quit that was taken here.
    if (quit)
        PostQuitMessage(static_cast<int>(*quit));
}

}  // namespace kaliro::win32host
