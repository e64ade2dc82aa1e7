// Windows only: the window base of the host program. Pure Win32.
#include "host/windows/win32_window_windows.h"

#include "host/windows/shutdown_notice_windows.h"
#include "host/windows/theme_windows.h"

namespace kaliro::win32host {

namespace {

// The number of Win32Window objects in existence.
int g_liveWindows = 0;

// The icon resource of the program, also the window class icon.
constexpr WORD kAppIconResource = 101;

// Registers the window class once per process and unregisters it on request.
class WindowClassRegistrar {
public:
    static WindowClassRegistrar& instance()
    {
        static WindowClassRegistrar registrar;
        return registrar;
    }

    void registerOnce()
    {
        if (m_registered)
            return;
        const HINSTANCE module = GetModuleHandleW(nullptr);
        WNDCLASSW windowClass{};
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = Win32Window::wndProc;
        windowClass.hInstance = module;
        windowClass.hIcon = LoadIconW(module, MAKEINTRESOURCEW(kAppIconResource));
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = Win32Window::kClassName;
        RegisterClassW(&windowClass);
        m_registered = true;
    }

    void unregister()
    {
        UnregisterClassW(Win32Window::kClassName, GetModuleHandleW(nullptr));
        m_registered = false;
    }

private:
    bool m_registered = false;
};

// Title bar and borders follow the monitor's DPI where the system offers it.
void enableNonClientDpiScaling(HWND window)
{
    HMODULE user32 = LoadLibraryW(L"User32.dll");
    if (!user32)
        return;
    using EnableNonClientDpiScalingFunction = BOOL(WINAPI*)(HWND);
    if (auto* enable = reinterpret_cast<EnableNonClientDpiScalingFunction>(
            reinterpret_cast<void*>(GetProcAddress(user32, "EnableNonClientDpiScaling"))))
        enable(window);
    FreeLibrary(user32);
}

}  // namespace

int scaledToDpi(unsigned value, UINT dpi)
{
    return static_cast<int>(value * (dpi / 96.0));
}

Win32Window::Win32Window(Embedding& embedding) : m_embedding(embedding)
{
    ++g_liveWindows;
}

Win32Window::~Win32Window()
{
    --g_liveWindows;
    destroy();
}

bool Win32Window::create(const std::wstring& title, WindowPoint origin, WindowSize size)
{
    destroy();
    WindowClassRegistrar::instance().registerOnce();

    const POINT target{static_cast<LONG>(origin.x), static_cast<LONG>(origin.y)};
    const UINT dpi = m_embedding.dpiForMonitor(MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST));
    const HWND window = CreateWindowExW(0, kClassName, title.c_str(), WS_OVERLAPPEDWINDOW, scaledToDpi(origin.x, dpi),
                                        scaledToDpi(origin.y, dpi), scaledToDpi(size.width, dpi), scaledToDpi(size.height, dpi),
                                        nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (!window)
        return false;
    updateTheme(window);
    return onCreate();
}

void Win32Window::destroy()
{
    onDestroy();
    if (m_window) {
        DestroyWindow(m_window);
        m_window = nullptr;
    }
    // The child went with the window.
    m_childContent = nullptr;
    if (g_liveWindows == 0)
        WindowClassRegistrar::instance().unregister();
}

bool Win32Window::show()
{
    return ShowWindow(m_window, SW_SHOWNORMAL);
}

void Win32Window::setChildContent(HWND content)
{
    m_childContent = content;
    SetParent(content, m_window);
    const RECT frame = getClientArea();
    MoveWindow(content, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
    SetFocus(content);
}

RECT Win32Window::getClientArea() const
{
    RECT frame{};
    GetClientRect(m_window, &frame);
    return frame;
}

LRESULT CALLBACK Win32Window::wndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE: {
        if (auto* object = static_cast<Win32Window*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams)) {
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
            enableNonClientDpiScaling(window);
            object->m_window = window;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
    case WM_QUERYENDSESSION:
        // The window never objects to the end of the session.
        return TRUE;
    case WM_ENDSESSION:
        // The object may be gone once the wait is over, so nothing of it is touched here.
        if (wParam)
            notifyShutdownAndWait(window);
        return 0;
    default:
        break;
    }
    if (auto* object = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
        return object->messageHandler(window, message, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT Win32Window::messageHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DESTROY:
        m_window = nullptr;
        destroy();
        if (m_quitOnClose)
            PostQuitMessage(0);
        return 0;
    case WM_DPICHANGED: {
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_SIZE:
        if (m_childContent) {
            const RECT frame = getClientArea();
            MoveWindow(m_childContent, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
        }
        return 0;
    case WM_ACTIVATE:
        if (m_childContent)
            SetFocus(m_childContent);
        return 0;
    case WM_DWMCOLORIZATIONCOLORCHANGED:
        updateTheme(window);
        return 0;
    default:
        // The window's own handle, not the object's: after WM_DESTROY the object has
        // forgotten it, and the last messages still need their default processing.
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace kaliro::win32host
