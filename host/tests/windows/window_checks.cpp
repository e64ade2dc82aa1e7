// The main window in this process over the stand-in engine.
#include "host/windows/app_link_windows.h"
#include "host/windows/app_window_windows.h"
#include "host/channels/channel_codec_serializer.h"
#include "host/windows/shutdown_notice_windows.h"
#include "host/tests/windows/fake_embedding.h"
#include "host/tests/windows/host_windows_checks.h"
#include "host/tests/windows/windows_check.h"
#include "host/windows/theme_windows.h"
#include "platform/embedding/channel_names.h"

#include <string>
#include <vector>

namespace kaliro::win32host::testing {

namespace {

const std::string kShutdownChannel = embedding::channelName("kaliro.MessageAppApi.notifyShutdown");
constexpr const wchar_t* kPersonalize = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// Empties the thread's queue without waiting for new messages. PeekMessageW also returns WM_QUIT
// as an ordinary message here, so a quit that a check wants to see must be taken out before this
// runs, as checkSessionEnd does.
void pumpPending()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// The application's side of the shutdown notice, as each check needs it.
struct ShutdownAnswer {
    // What the handler does with a notice: answer at once, keep it unanswered, or keep it
    // unanswered and also post a quit or a close, to be met by whoever is waiting for the reply.
    enum class Mode { reply, hold, quit, destroyWindow } mode = Mode::reply;
    int notices = 0;
    HWND window = nullptr;
    // Replies kept uncalled, so the wait for them has to end by another way than an answer.
    std::vector<embedding::ChannelReply> held;
};

void installShutdownHandler(PostedMessenger& messenger, ShutdownAnswer& answer)
{
    // The handler holds a reference to the answer object and reads the mode at each notice, so
    // checks switch the behaviour without installing it again. The object must outlive the
    // window's engine.
    messenger.setMessageHandler(kShutdownChannel, [&answer](embedding::ChannelMessage, embedding::ChannelReply reply) {
        ++answer.notices;
        switch (answer.mode) {
        case ShutdownAnswer::Mode::reply:
            reply(zuel::channelCodec().encodeMessage(embedding::ChannelList{}));
            break;
        case ShutdownAnswer::Mode::quit:
            PostQuitMessage(7);
            answer.held.push_back(reply);
            break;
        case ShutdownAnswer::Mode::destroyWindow:
            // Closed from the loop, as the application's exit does it.
            PostMessageW(answer.window, WM_CLOSE, 0, 0);
            answer.held.push_back(reply);
            break;
        case ShutdownAnswer::Mode::hold:
            answer.held.push_back(reply);
            break;
        }
    });
}

void checkCreation(FakeEmbedding& fake, AppWindow& window, HWND handle)
{
    wchar_t className[64] = {};
    GetClassNameW(handle, className, 64);
    CHECK(std::wstring(className) == L"RUNNER_WIN32_WINDOW");
    wchar_t title[64] = {};
    GetWindowTextW(handle, title, 64);
    CHECK(std::wstring(title) == L"Kaliro");
    // Searching by class and title has to lead to this very window, which is how another process
    // could find it.
    CHECK(FindWindowW(L"RUNNER_WIN32_WINDOW", L"Kaliro") == handle);
    RECT frame{};
    GetWindowRect(handle, &frame);
    // The window was requested at 10, 10 with 1280 by 720 and the fake reports 144 dpi. The scale
    // is 144 / 96 = 1.5, which gives 15, 15 and 1920 by 1080.
    CHECK(frame.left == 15 && frame.top == 15);
    if (!CHECK(frame.right - frame.left == 1920 && frame.bottom - frame.top == 1080))
        std::fprintf(stderr, "  window: %ld, %ld to %ld, %ld\n", frame.left, frame.top, frame.right, frame.bottom);
    // WS_OVERLAPPEDWINDOW combines several bits, so the masked style is compared with the whole
    // value; a non-zero test would pass with just one of them set.
    CHECK((GetWindowLongW(handle, GWL_STYLE) & WS_OVERLAPPEDWINDOW) == WS_OVERLAPPEDWINDOW);
    // The system adds the window edge to every overlapped window itself.
    CHECK((GetWindowLongW(handle, GWL_EXSTYLE) & ~WS_EX_WINDOWEDGE) == 0);

    FakeViewController& controller = *fake.lastController;
    const RECT client = window.getClientArea();
    CHECK(controller.width == client.right - client.left && controller.height == client.bottom - client.top);
    CHECK(GetParent(controller.viewWindow()) == handle);
    // Slot 1 first, slot 10 after it.
    const auto names = controller.fakeEngine().pluginRegistry().pluginNames();
    CHECK((names == std::vector<std::string>{"DeepLinkPlugin", "ElvoWindowsPluginCApi"}));

    CHECK(!IsWindowVisible(handle));
    // Handling the queued messages must not reveal the window. It appears when the rendered frame
    // runs the callback that AppWindow::onCreate set.
    pumpPending();
    CHECK(!IsWindowVisible(handle));
    controller.fakeEngine().renderFrame();
    CHECK(IsWindowVisible(handle));
}

// The notice count runs on through the steps, from 0 to 3 here and to 4 in checkMainWindow, so a
// step added or moved changes the later expectations. The first step needs the default reply mode.
void checkSessionEnd(HWND handle, PostedMessenger& messenger, ShutdownAnswer& answer)
{
    CHECK(SendMessageW(handle, WM_QUERYENDSESSION, 0, 0) == 1);
    // WM_ENDSESSION with FALSE means the session goes on after all, so the application must not be
    // told to shut down.
    CHECK(SendMessageW(handle, WM_ENDSESSION, FALSE, 0) == 0);
    pumpPending();
    CHECK(answer.notices == 0);

    const int replies = messenger.repliesDelivered();
    CHECK(SendMessageW(handle, WM_ENDSESSION, TRUE, 0) == 0);
    CHECK(answer.notices == 1);
    // Nothing is pumped between the send and this check, so the reply must have been delivered
    // while WM_ENDSESSION was still being handled.
    CHECK(messenger.repliesDelivered() == replies + 1);

    answer.mode = ShutdownAnswer::Mode::hold;
    setShutdownNoticeLimit(std::chrono::milliseconds(300));
    const ULONGLONG before = GetTickCount64();
    SendMessageW(handle, WM_ENDSESSION, TRUE, 0);
    const ULONGLONG waited = GetTickCount64() - before;
    CHECK(answer.notices == 2);
    // The lower bound proves that an unanswered notice is waited for, the upper one that the 300
    // ms limit ends the wait, with room for a slow machine.
    CHECK(waited >= 300 && waited < 5000);

    answer.mode = ShutdownAnswer::Mode::quit;
    SendMessageW(handle, WM_ENDSESSION, TRUE, 0);
    CHECK(answer.notices == 3);
    MSG quit{};
    // A quit that arrives during the wait must still be in the queue afterwards with its exit code
    // 7, or the main loop would never end. Taking it out here also keeps it from the pump below.
    CHECK(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) && quit.wParam == 7);
    answer.held.clear();
    pumpPending();
}

void checkMessages(FakeEmbedding& fake, HWND handle)
{
    SendMessageW(handle, WM_FONTCHANGE, 0, 0);
    CHECK(fake.lastController->fakeEngine().fontReloads == 1);

    const RECT suggested{40, 50, 840, 650};
    // The window must take the suggested rectangle as it is, 800 by 600 at 40, 50, without scaling
    // it a second time for the new dpi.
    SendMessageW(handle, WM_DPICHANGED, MAKEWPARAM(120, 120), reinterpret_cast<LPARAM>(&suggested));
    RECT frame{};
    GetWindowRect(handle, &frame);
    CHECK(frame.left == 40 && frame.top == 50 && frame.right == 840 && frame.bottom == 650);
}

// Both references are shared with the appLinkReceived hook in checkMainWindow: it appends to the
// list while keepLinks is true and refuses the link otherwise.
void checkAppLinks(HWND handle, const std::vector<std::string>& received, bool& keepLinks)
{
    const std::string link = "kaliro://add/sub://aHR0cHM6Ly9leGFtcGxl?remarks=%E4%B8%AD";
    // Each refused row breaks one rule. The byte C3 needs a continuation byte and 28 is none; C0
    // AF spells a slash in two bytes where one is enough; the explicit length 12 keeps the text
    // after the NUL; and the 9-byte scheme prefix plus 32768 letters gives 32777 bytes, above the
    // limit of 32768.
    struct Row {
        const char* name;
        ULONG_PTR tag;
        std::string bytes;
        bool taken;
    } rows[] = {
        {"a link", kAppLinkTag, link, true},
        {"another tag", kAppLinkTag + 1, link, false},
        {"empty", kAppLinkTag, "", false},
        {"not UTF-8", kAppLinkTag, "kaliro://\xC3\x28", false},
        {"overlong UTF-8", kAppLinkTag, "kaliro://\xC0\xAF", false},
        {"embedded NUL", kAppLinkTag, std::string("kaliro://a\0b", 12), false},
        {"too long", kAppLinkTag, "kaliro://" + std::string(kMaxAppLinkBytes, 'a'), false},
    };
    for (const Row& row : rows) {
        // The size leaves out the terminating NUL, which the receiver would refuse as part of the
        // link. The cast is needed because lpData is not const.
        COPYDATASTRUCT data{row.tag, static_cast<DWORD>(row.bytes.size()), const_cast<char*>(row.bytes.data())};
        const LRESULT taken = SendMessageW(handle, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
        if (!CHECK((taken == TRUE) == row.taken))
            std::fprintf(stderr, "  link row: %s\n", row.name);
    }
    // Only the first row may have reached the hook, and its percent escapes must arrive undecoded.
    CHECK(received == std::vector<std::string>{link});
    CHECK(sendAppLinkText(handle, link));
    CHECK(received.size() == 2 && received.back() == link);
    // A link the plugin's queue cannot keep is refused to its sender.
    keepLinks = false;
    CHECK(!sendAppLinkText(handle, link));
    keepLinks = true;
}

// Covers three states of the registry value: 0 turns the dark attribute on, 1 turns it off, and a
// missing value leaves the window alone, so the call count stays at 2.
void checkTheme(HWND handle)
{
    struct Call {
        DWORD attribute;
        BOOL value;
        DWORD size;
    };
    std::vector<Call> calls;
    setWindowAttributeSetter([&calls](HWND, DWORD attribute, const void* value, DWORD size) {
        calls.push_back({attribute, *static_cast<const BOOL*>(value), size});
        return S_OK;
    });
    auto setLightTheme = [](DWORD value) {
        RegSetKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme", REG_DWORD, &value, sizeof(value));
    };
    setLightTheme(0);
    updateTheme(handle);
    CHECK(calls.size() == 1 && calls.back().attribute == 20 && calls.back().value == TRUE && calls.back().size == 4);
    setLightTheme(1);
    // The second change goes through the window procedure instead of updateTheme, which shows that
    // the message itself refreshes the theme.
    SendMessageW(handle, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
    CHECK(calls.size() == 2 && calls.back().value == FALSE);
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme");
    updateTheme(handle);
    CHECK(calls.size() == 2);
    // The recording setter refers to the local call list, so it must be replaced before this
    // function returns; the window lives on and may still receive theme messages.
    setWindowAttributeSetter([](HWND, DWORD, const void*, DWORD) { return S_OK; });
}

}  // namespace

void checkMainWindow()
{
    FakeEmbedding fake;
    fake.dpi = 144;
    std::vector<std::string> received;
    bool keepLinks = true;
    AppWindowHooks hooks;
    hooks.appLinkReceived = [&received, &keepLinks](const std::string& link) {
        if (keepLinks)
            received.push_back(link);
        return keepLinks;
    };
    ShutdownAnswer answer;
    {
        // The inner scope ends the window before the objects its hooks and handlers refer to, and
        // before the check that its class is gone.
        AppWindow window(fake, EngineProject{}, hooks);
        // The steps below use the fake's last controller and the window handle, so there is
        // nothing to go on with after a failed creation.
        if (!CHECK(window.create(L"Kaliro", {10, 10}, {1280, 720})))
            return;
        const HWND handle = window.windowHandle();
        PostedMessenger& messenger = fake.lastController->fakeEngine().messenger();
        installShutdownHandler(messenger, answer);
        answer.window = handle;

        checkCreation(fake, window, handle);
        checkSessionEnd(handle, messenger, answer);
        checkMessages(fake, handle);
        checkAppLinks(handle, received, keepLinks);
        checkTheme(handle);

        // The application destroys the window while the notice waits for it.
        answer.mode = ShutdownAnswer::Mode::destroyWindow;
        setShutdownNoticeLimit(std::chrono::milliseconds(5000));
        SendMessageW(handle, WM_ENDSESSION, TRUE, 0);
        // No messages are pumped here, so the posted WM_CLOSE must have been dispatched by the
        // wait itself, and the wait must cope with its window disappearing.
        CHECK(answer.notices == 4 && !IsWindow(handle));
        CHECK(shutdownNotifier() == nullptr);
        // A destroyed handle can no longer be sent messages, so the procedure is called directly.
        // With the notifier cleared, a late session end must not produce a fifth notice.
        Win32Window::wndProc(handle, WM_ENDSESSION, TRUE, 0);
        CHECK(answer.notices == 4);
        answer.held.clear();
    }
    WNDCLASSW unused{};
    // The lookup succeeds as long as the class is registered, so its failure shows that the last
    // window took the class with it.
    CHECK(!GetClassInfoW(GetModuleHandleW(nullptr), L"RUNNER_WIN32_WINDOW", &unused));

    // An engine without a view or engine: the window cannot be created.
    fake.withEngine = false;
    AppWindow broken(fake, EngineProject{}, hooks);
    CHECK(!broken.create(L"Kaliro", {10, 10}, {1280, 720}));
}

}  // namespace kaliro::win32host::testing
