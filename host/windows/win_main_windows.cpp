// Windows only: the process entry of the host program. Pure Win32.
#include "host/windows/win_main_windows.h"

#include "host/windows/app_link_windows.h"
#include "host/windows/command_line_windows.h"
#include "host/windows/console_windows.h"
#include "host/windows/single_instance_lock_windows.h"
#include "platform/deep_link/app_link_argument.h"
#include "platform/deep_link/app_link_queue.h"

#include <objbase.h>

#include <cstdio>
#include <cstdlib>

namespace kaliro::win32host {

namespace {

constexpr const wchar_t* kTitle = L"Kaliro";

// Brings the running instance's window to the front. It belongs to another process that
// may hang, so nothing here waits for it to answer.
void showRunningInstance(HWND window)
{
    // A shown window keeps its state (maximised or not); only a minimised or hidden
    // one is shown again first.
    if (IsIconic(window))
        ShowWindowAsync(window, SW_RESTORE);
    else if (!IsWindowVisible(window))
        ShowWindowAsync(window, IsZoomed(window) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_ASYNCWINDOWPOS);
    SetForegroundWindow(window);
}

EngineProject engineProject()
{
    EngineProject project;
    project.assetsPath = L"data\\assets";
    project.icuDataPath = L"data\\icudtl.dat";
    project.applicationLibraryPath = L"data\\app.so";
    project.entryArguments = getCommandLineArguments();
    return project;
}

}  // namespace

int runWinMain(Embedding& embedding, std::function<void()> pluginsRegistered)
{
    // Held until the new window takes links, so that a start made at the same moment
    // finds it instead of opening a second one.
    SingleInstanceLock lock;
    // Hidden windows count: the running instance may be in the tray.
    const HWND running = FindWindowW(Win32Window::kClassName, kTitle);
    std::printf("hwnd: %p\n", static_cast<void*>(running));
    std::fflush(stdout);
    if (running) {
        // A link the instance did not take must not pass for handed over.
        if (!SendAppLink(running))
            std::fprintf(stderr, "Single instance: the running instance did not take the link\n");
        showRunningInstance(running);
        return EXIT_SUCCESS;
    }

    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent())
        createAndAttachConsole(embedding);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    // Kept by the deep-link plugin until the application listens, like every later one.
    const EngineProject project = engineProject();
    if (const auto link = deep_link::firstAppLink(project.entryArguments))
        deep_link::appLinkQueue().push(*link);
    AppWindowHooks hooks;
    hooks.appLinkReceived = [](const std::string& link) { return deep_link::appLinkQueue().push(link); };
    hooks.pluginsRegistered = [&lock, next = std::move(pluginsRegistered)] {
        lock.release();
        if (next)
            next();
    };
    AppWindow window(embedding, project, std::move(hooks));
    if (!window.create(kTitle, {10, 10}, {1280, 720}))
        return EXIT_FAILURE;
    window.setQuitOnClose(true);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    CoUninitialize();
    return EXIT_SUCCESS;
}

}  // namespace kaliro::win32host
