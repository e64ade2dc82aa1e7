#pragma once

#include "host/windows/embedding_windows.h"

#include <windows.h>

#include <string>

namespace kaliro::win32host {

struct WindowPoint {
    unsigned x = 0;
    unsigned y = 0;
};

struct WindowSize {
    unsigned width = 0;
    unsigned height = 0;
};

// A figure in 96-dpi pixels at `dpi` dots per inch, truncated toward zero.
int scaledToDpi(unsigned value, UINT dpi);

// A top-level window of class RUNNER_WIN32_WINDOW with virtual hooks for what derives
// from it. The class is registered by the first create and unregistered once no object
// of this class is left.
class Win32Window {
public:
    static constexpr const wchar_t* kClassName = L"RUNNER_WIN32_WINDOW";

    explicit Win32Window(Embedding& embedding);
    virtual ~Win32Window();
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Creates the hidden window, scaled by the DPI of the monitor nearest to the unscaled
    // origin, and runs onCreate.
    bool create(const std::wstring& title, WindowPoint origin, WindowSize size);
    // Runs onDestroy and destroys the window, if any.
    void destroy();
    // True when the window was visible before.
    bool show();
    // Makes `content` the child that fills the client area and has the focus.
    void setChildContent(HWND content);
    // Whether the window's destruction ends the thread's message loop.
    void setQuitOnClose(bool quitOnClose) { m_quitOnClose = quitOnClose; }
    RECT getClientArea() const;
    HWND windowHandle() const { return m_window; }

    static LRESULT CALLBACK wndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

protected:
    virtual LRESULT messageHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    virtual bool onCreate() { return true; }
    virtual void onDestroy() {}

    Embedding& embedding() { return m_embedding; }

private:
    Embedding& m_embedding;
    bool m_quitOnClose = false;
    HWND m_window = nullptr;
    HWND m_childContent = nullptr;
};

}  // namespace kaliro::win32host
