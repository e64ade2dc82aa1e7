// Starts of the program beside a running one, and its command line.
#include "host/windows/command_line_windows.h"
#include "host/windows/single_instance_lock_windows.h"
#include "host/tests/windows/fake_embedding.h"
#include "host/tests/windows/host_windows_checks.h"
#include "host/tests/windows/windows_check.h"
#include "host/windows/win_main_windows.h"
#include "platform/deep_link/deep_link_channels.h"
#include "platform/embedding/channel_error.h"
#include "platform/embedding/channel_names.h"
#include "platform/embedding/standard_message_codec.h"

#include <atomic>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kaliro::win32host::testing {

namespace {

constexpr DWORD kChildLimitMs = 60000;

// Waits, dispatching this thread's messages, until `done` holds or 20 seconds passed.
bool waitUntil(const std::function<bool()>& done)
{
    const ULONGLONG deadline = GetTickCount64() + 20000;
    while (!done()) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return true;
}

// Waits until `state` has held for half a second on end. Wine hands a window's change
// of state to the X server, whose answer comes later and, under load, can undo a
// change made meanwhile; a later start must meet the state the check set.
bool settlesOn(const std::function<bool()>& state)
{
    ULONGLONG since = 0;
    return waitUntil([&] {
        if (!state()) {
            since = 0;
            return false;
        }
        if (since == 0)
            since = GetTickCount64();
        return GetTickCount64() - since >= 500;
    });
}

// Runs the program again with `arguments` in the given mode; its exit code, or -1.
int runChild(const wchar_t* program, const std::wstring& arguments, const wchar_t* mode, const wchar_t* output = L"")
{
    SetEnvironmentVariableW(L"KALIRO_HOST_TEST_MODE", mode);
    SetEnvironmentVariableW(L"KALIRO_HOST_TEST_OUTPUT", output);
    std::wstring commandLine = L"\"" + std::wstring(program) + L"\"" + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    const BOOL started =
        CreateProcessW(program, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableW(L"KALIRO_HOST_TEST_MODE", nullptr);
    SetEnvironmentVariableW(L"KALIRO_HOST_TEST_OUTPUT", nullptr);
    if (!started)
        return -1;
    DWORD exitCode = static_cast<DWORD>(-1);
    if (WaitForSingleObject(process.hProcess, kChildLimitMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &exitCode);
    else
        TerminateProcess(process.hProcess, 99);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(exitCode);
}

int mainWindowCount()
{
    int count = 0;
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, L"RUNNER_WIN32_WINDOW", nullptr)))
        ++count;
    return count;
}

void checkLock()
{
    const wchar_t* name = L"Local\\Kaliro.SingleInstance.Test";
    // An owner that ended without releasing leaves the lock to the next.
    std::thread([name] {
        HANDLE mutex = CreateMutexW(nullptr, TRUE, name);
        (void)mutex;
    }).join();
    CHECK(SingleInstanceLock(name, 1000).held());

    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE finish = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread holder([&] {
        SingleInstanceLock lock(name, 1000);
        SetEvent(ready);
        WaitForSingleObject(finish, INFINITE);
    });
    WaitForSingleObject(ready, INFINITE);
    CHECK(!SingleInstanceLock(name, 50).held());
    SetEvent(finish);
    holder.join();
    CHECK(SingleInstanceLock(name, 1000).held());
    CloseHandle(ready);
    CloseHandle(finish);
}

// The first instance runs on a thread of this process with its own message loop. Its
// application takes the deep-link plugin's links on the link channel and says it
// listens either at once or when the test asks.
class FirstInstance {
public:
    explicit FirstInstance(bool listenAtStart = true)
    {
        m_thread = std::thread([this, listenAtStart] {
            FakeEmbedding fake;
            fake.autoFrame = true;
            m_result = runWinMain(fake, [this, &fake, listenAtStart] {
                PostedMessenger& messenger = fake.lastController->fakeEngine().messenger();
                takeLinks(messenger);
                m_messenger = &messenger;
                if (listenAtStart)
                    listenOn(messenger);
            });
        });
    }
    ~FirstInstance() { close(); }
    // Closes the window as the user does; the entry's exit code.
    int close()
    {
        if (HWND window = FindWindowW(L"RUNNER_WIN32_WINDOW", L"Kaliro"))
            PostMessageW(window, WM_CLOSE, 0, 0);
        if (m_thread.joinable())
            m_thread.join();
        return m_result;
    }
    // From the instance's own thread, behind everything the plugin has sent so far;
    // false when the plugins are not registered yet.
    bool listen()
    {
        PostedMessenger* messenger = m_messenger;
        if (!messenger)
            return false;
        messenger->post([this, messenger] {
            m_linksBeforeListen = static_cast<int>(links().size());
            listenOn(*messenger);
        });
        return true;
    }
    // The links the application was sent, in order.
    std::vector<std::string> links()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_links;
    }
    int linksBeforeListen() const { return m_linksBeforeListen; }

private:
    void takeLinks(PostedMessenger& messenger)
    {
        messenger.setMessageHandler(embedding::channelName(deep_link::kLinkMethod),
            [this](embedding::ChannelMessage message, embedding::ChannelReply reply) {
                const embedding::StandardMessageCodec codec;
                const embedding::ChannelValue value = codec.decodeMessage(message);
                const auto* arguments = value.getIf<embedding::ChannelList>();
                const bool oneText = arguments && arguments->size() == 1 && arguments->front().is<std::string>();
                {
                    std::lock_guard<std::mutex> guard(m_mutex);
                    m_links.push_back(oneText ? arguments->front().as<std::string>() : "unexpected " + embedding::describe(value));
                }
                reply(codec.encodeMessage(embedding::wrapResult(embedding::ChannelValue())));
            });
    }
    static void listenOn(PostedMessenger& messenger)
    {
        messenger.send(embedding::channelName(deep_link::kListenMethod), {});
    }

    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<std::string> m_links;
    std::atomic<PostedMessenger*> m_messenger{nullptr};
    std::atomic<int> m_linksBeforeListen{-1};
    std::atomic<int> m_result{-1};
};

HWND waitForMainWindow()
{
    HWND window = nullptr;
    CHECK(waitUntil([&] {
        window = FindWindowW(L"RUNNER_WIN32_WINDOW", L"Kaliro");
        return window && IsWindowVisible(window);
    }));
    return window;
}

void checkHandOver(const wchar_t* program)
{
    FirstInstance first;
    const HWND window = waitForMainWindow();
    if (!window)
        return;

    ShowWindow(window, SW_MINIMIZE);
    CHECK(settlesOn([&] { return IsIconic(window) != FALSE; }));
    CHECK(runChild(program, L" kaliro://add/sub://aGVsbG8?remarks=one", L"instance") == 0);
    CHECK(waitUntil([&] { return !first.links().empty(); }));
    CHECK(first.links() == std::vector<std::string>{"kaliro://add/sub://aGVsbG8?remarks=one"});
    CHECK(waitUntil([&] { return !IsIconic(window) && IsWindowVisible(window); }));
    CHECK(mainWindowCount() == 1);

    ShowWindow(window, SW_MAXIMIZE);
    CHECK(settlesOn([&] { return IsZoomed(window) && IsWindowVisible(window); }));
    CHECK(runChild(program, L"", L"instance") == 0);
    CHECK(waitUntil([&] { return IsZoomed(window) && IsWindowVisible(window); }));
    CHECK(first.links().size() == 1);

    // The link is the first argument of the scheme, wherever it stands.
    ShowWindow(window, SW_HIDE);
    CHECK(settlesOn([&] { return !IsWindowVisible(window); }));
    CHECK(runChild(program, L" --verbose kaliro://login-callback/", L"instance") == 0);
    CHECK(waitUntil([&] { return IsWindowVisible(window) != FALSE; }));
    CHECK(waitUntil([&] { return first.links().size() == 2; }));
    CHECK(first.links().back() == "kaliro://login-callback/");
    CHECK(mainWindowCount() == 1);
    CHECK(first.close() == 0);
}

// A window of the class and title whose thread answers nothing.
void checkHungInstance(const wchar_t* program)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"RUNNER_WIN32_WINDOW";
    RegisterClassW(&windowClass);
    HANDLE created = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread hung([&] {
        HWND window = CreateWindowExW(0, L"RUNNER_WIN32_WINDOW", L"Kaliro", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
        SetEvent(created);
        WaitForSingleObject(release, INFINITE);
        DestroyWindow(window);
    });
    WaitForSingleObject(created, INFINITE);
    const ULONGLONG before = GetTickCount64();
    CHECK(runChild(program, L" kaliro://add/sub://aGVsbG8", L"instance") == 0);
    CHECK(GetTickCount64() - before < kChildLimitMs);
    SetEvent(release);
    hung.join();
    UnregisterClassW(L"RUNNER_WIN32_WINDOW", GetModuleHandleW(nullptr));
    CloseHandle(created);
    CloseHandle(release);
}

// In a child started with its own link: that link and a later start's are kept until
// the application listens, then arrive in order.
void checkLinksKeptUntilListen(const wchar_t* program)
{
    CHECK(runChild(program, L" --verbose KALIRO://add/sub://b3du?remarks=own", L"first-instance") == 0);
}

void checkArguments(const wchar_t* program)
{
    wchar_t directory[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, directory);
    const std::wstring output = std::wstring(directory) + L"kaliro_host_arguments.txt";
    // One "two words", an unpaired surrogate, Chinese text.
    const std::wstring arguments = std::wstring(L" one \"two words\" ") + wchar_t(0xD800) + L" \u4e2d\u6587";
    CHECK(runChild(program, arguments, L"arguments", output.c_str()) == 0);
    std::ifstream in(output.c_str(), std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    CHECK((lines == std::vector<std::string>{"one", "two words", "", "\xE4\xB8\xAD\xE6\x96\x87"}));
    in.close();
    DeleteFileW(output.c_str());
}

}  // namespace

void checkInstances(const wchar_t* program)
{
    checkLock();
    checkHandOver(program);
    checkLinksKeptUntilListen(program);
    checkHungInstance(program);
    checkArguments(program);
}

int runAsInstance()
{
    FakeEmbedding fake;
    fake.autoFrame = true;
    return runWinMain(fake, {});
}

int runAsFirstInstance(const wchar_t* program)
{
    FirstInstance first(false);
    if (!waitForMainWindow())
        return 1;
    CHECK(runChild(program, L" kaliro://install-config?url=https%3A%2F%2Fexample.com", L"instance") == 0);
    CHECK(first.listen());
    CHECK(waitUntil([&] { return first.links().size() == 2; }));
    CHECK(first.linksBeforeListen() == 0);
    CHECK((first.links()
           == std::vector<std::string>{"KALIRO://add/sub://b3du?remarks=own", "kaliro://install-config?url=https%3A%2F%2Fexample.com"}));
    CHECK(first.close() == 0);
    return failedChecks() == 0 ? 0 : 1;
}

int writeArguments(const wchar_t* outputPath)
{
    std::ofstream out(outputPath, std::ios::binary);
    for (const std::string& argument : getCommandLineArguments())
        out << argument << '\n';
    return out ? 0 : 1;
}

}  // namespace kaliro::win32host::testing
