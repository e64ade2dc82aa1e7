/*
 * Runs posted tasks on the thread that built the messenger, by sending heap-allocated functions as
 * window messages to a message-only window. A channel message makes two trips through that queue:
 * one to reach its handler, one to bring the reply back, so nothing is answered until the thread
 * pumps messages. A flag shared with outstanding replies tells them whether the messenger still
 * exists. Frames run on request or through the same queue, and the controller and embedding hand
 * these pieces to the host.
 */
#include "host/tests/windows/fake_embedding.h"

namespace kaliro::win32host::testing {

namespace {

constexpr const wchar_t* kQueueClass = L"KaliroTestTaskQueue";
constexpr UINT kRunTask = WM_APP + 1;

void registerQueueClass(WNDPROC procedure)
{
    WNDCLASSW queueClass{};
    queueClass.lpfnWndProc = procedure;
    queueClass.hInstance = GetModuleHandleW(nullptr);
    queueClass.lpszClassName = kQueueClass;
    RegisterClassW(&queueClass);  // fails harmlessly when it is registered already
}

}  // namespace

PostedMessenger::PostedMessenger()
{
    registerQueueClass(taskProc);
    m_queue = CreateWindowExW(0, kQueueClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
}

PostedMessenger::~PostedMessenger()
{
    // Tasks still queued are dropped with the window; their replies count as unanswered.
    *m_alive = false;
    DestroyWindow(m_queue);
}

LRESULT CALLBACK PostedMessenger::taskProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Creation messages arrive here too, and window creation fails unless the default procedure
    // answers them.
    if (message != kRunTask)
        return DefWindowProcW(window, message, wParam, lParam);
    // Takes back the ownership that post() released into the message, so the task is freed after
    // it runs.
    std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(lParam));
    (*task)();
    return 0;
}

void PostedMessenger::post(std::function<void()> task)
{
    auto* queued = new std::function<void()>(std::move(task));
    // A message that was not queued never reaches taskProc, so the task has to be freed here.
    if (!PostMessageW(m_queue, kRunTask, 0, reinterpret_cast<LPARAM>(queued)))
        delete queued;
}

void PostedMessenger::send(const std::string& channel, embedding::ChannelMessage message, embedding::BinaryReplyCallback onReply)
{
    post([this, channel, message = std::move(message), onReply = std::move(onReply)]() mutable {
        // The flag is captured by value, so a late reply can test it before touching `this`.
        auto deliver = [this, alive = m_alive, onReply](embedding::ChannelMessage reply) {
            if (!*alive)
                return;
            post([this, onReply, reply = std::move(reply)] {
                ++m_repliesDelivered;
                if (onReply)
                    onReply(reply);
            });
        };
        // Looked up when the task runs, not when send() is called, so a handler set in between
        // still gets the message.
        const auto found = m_handlers.find(channel);
        if (found == m_handlers.end()) {
            // Without a handler the sender still gets a reply, an empty one.
            deliver({});
            return;
        }
        found->second(std::move(message), embedding::ChannelReply(deliver));
    });
}

void PostedMessenger::setMessageHandler(const std::string& channel, embedding::BinaryMessageHandler handler)
{
    if (handler)
        m_handlers[channel] = std::move(handler);
    else
        m_handlers.erase(channel);
}

void FakeViewEngine::renderFrame()
{
    // The member is emptied before the call, so a callback that sets the next one does not lose
    // it.
    if (auto callback = std::exchange(m_nextFrame, nullptr))
        callback();
}

FakeViewController::FakeViewController(int width, int height, bool withEngine, bool autoFrame)
    : width(width), height(height), m_autoFrame(autoFrame)
{
    if (withEngine)
        m_engine = std::make_unique<FakeViewEngine>();
    m_view = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, width, height, HWND_MESSAGE, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
}

FakeViewController::~FakeViewController()
{
    // Destroying a parent window destroys its children, so the view may already be gone.
    if (IsWindow(m_view))
        DestroyWindow(m_view);
}

void FakeViewController::forceRedraw()
{
    // Posted rather than called, so a next-frame callback set just after this call still runs. The
    // raw engine pointer holds because the queue belongs to that engine.
    if (m_autoFrame && m_engine)
        m_engine->messenger().post([engine = m_engine.get()] { engine->renderFrame(); });
}

std::unique_ptr<ViewController> FakeEmbedding::createViewController(int width, int height, const EngineProject& project)
{
    lastProject = project;
    // Both flags are read here, so a test has to set them before the host creates its view.
    auto controller = std::make_unique<FakeViewController>(width, height, withEngine, autoFrame);
    lastController = controller.get();
    return controller;
}

}  // namespace kaliro::win32host::testing
