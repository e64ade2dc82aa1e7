#pragma once

// A stand-in for the toolkit's Windows embedding: its view is a plain child window, its
// messenger delivers through this thread's message queue like the engine's, and its
// first frame comes when the test (or, with autoFrame, the forced redraw) says so.
#include "host/windows/embedding_windows.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace kaliro::win32host::testing {

class PostedMessenger final : public embedding::BinaryMessenger {
public:
    PostedMessenger();
    ~PostedMessenger() override;

    void send(const std::string& channel, embedding::ChannelMessage message, embedding::BinaryReplyCallback onReply = {}) override;
    void setMessageHandler(const std::string& channel, embedding::BinaryMessageHandler handler) override;

    int repliesDelivered() const { return m_repliesDelivered; }
    // Runs `task` from this thread's message loop.
    void post(std::function<void()> task);

private:
    static LRESULT CALLBACK taskProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_queue = nullptr;
    // Replies kept by a test may be answered after the messenger is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::map<std::string, embedding::BinaryMessageHandler> m_handlers;
    int m_repliesDelivered = 0;
};

class FakeViewEngine final : public ViewEngine {
public:
    FakeViewEngine() : m_registry(m_messenger) {}
    embedding::PluginRegistry& pluginRegistry() override { return m_registry; }
    PostedMessenger& messenger() override { return m_messenger; }
    void setNextFrameCallback(std::function<void()> callback) override { m_nextFrame = std::move(callback); }
    void reloadSystemFonts() override { ++fontReloads; }

    // Renders a frame: the next-frame callback, if any, runs once.
    void renderFrame();

    int fontReloads = 0;

private:
    PostedMessenger m_messenger;
    embedding::PluginRegistry m_registry;
    std::function<void()> m_nextFrame;
};

class FakeViewController final : public ViewController {
public:
    FakeViewController(int width, int height, bool withEngine, bool autoFrame);
    ~FakeViewController() override;

    ViewEngine* engine() override { return m_engine.get(); }
    HWND viewWindow() override { return m_view; }
    std::optional<LRESULT> handleTopLevelWindowProc(HWND, UINT, WPARAM, LPARAM) override { return std::nullopt; }
    void forceRedraw() override;

    FakeViewEngine& fakeEngine() { return *m_engine; }
    int width = 0;
    int height = 0;

private:
    std::unique_ptr<FakeViewEngine> m_engine;
    HWND m_view = nullptr;
    bool m_autoFrame = false;
};

class FakeEmbedding final : public Embedding {
public:
    std::unique_ptr<ViewController> createViewController(int width, int height, const EngineProject& project) override;
    UINT dpiForMonitor(HMONITOR) override { return dpi; }
    void resyncOutputStreams() override {}

    UINT dpi = 96;
    bool withEngine = true;
    // The forced redraw renders the first frame from the message loop.
    bool autoFrame = false;
    // The last controller made; it lives as long as the window that owns it.
    FakeViewController* lastController = nullptr;
    EngineProject lastProject;
};

}  // namespace kaliro::win32host::testing
