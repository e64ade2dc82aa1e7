#pragma once

// What the Windows host uses of the UI toolkit's engine, as interfaces: the program links
// the toolkit's own embedding behind them, the tests a stand-in.
#include "platform/embedding/binary_messenger.h"
#include "platform/embedding/plugin_registry.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kaliro::win32host {

// The engine's start settings: paths inside the "data" directory and the arguments the
// application's entry receives.
struct EngineProject {
    std::wstring assetsPath;
    std::wstring icuDataPath;
    std::wstring applicationLibraryPath;
    std::vector<std::string> entryArguments;
};

// The running engine of one view.
class ViewEngine {
public:
    virtual ~ViewEngine() = default;
    virtual embedding::PluginRegistry& pluginRegistry() = 0;
    virtual embedding::BinaryMessenger& messenger() = 0;
    // Runs `callback` once, after the next frame the engine has rendered.
    virtual void setNextFrameCallback(std::function<void()> callback) = 0;
    virtual void reloadSystemFonts() = 0;
};

// Owns the engine and its view; releasing it shuts both down with their plugins.
class ViewController {
public:
    virtual ~ViewController() = default;
    // None when the engine did not start.
    virtual ViewEngine* engine() = 0;
    // The view's native window; none when there is no view.
    virtual HWND viewWindow() = 0;
    // Sees the top-level window's messages first; a result means it handled the message.
    virtual std::optional<LRESULT> handleTopLevelWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
    virtual void forceRedraw() = 0;
};

// The toolkit's Windows embedding itself.
class Embedding {
public:
    virtual ~Embedding() = default;
    // Starts an engine on the project in a view of the given client size.
    virtual std::unique_ptr<ViewController> createViewController(int width, int height, const EngineProject& project) = 0;
    virtual UINT dpiForMonitor(HMONITOR monitor) = 0;
    // Points the engine's output streams at the process's reopened standard streams.
    virtual void resyncOutputStreams() = 0;
};

}  // namespace kaliro::win32host
