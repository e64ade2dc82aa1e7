// Windows only: the deep link of a second start, handed to the running instance.
#include "host/windows/app_link_windows.h"

#include "host/windows/command_line_windows.h"
#include "platform/deep_link/app_link_argument.h"

#include <cstring>

namespace kaliro::win32host {

namespace {

// Both the sending and the receiving side apply this test, so a link that is sent also passes the
// receiver's check.
bool isLink(const char* bytes, std::size_t size)
{
    // The size limit comes before the conversion, which takes its length as an int.
    if (size == 0 || size > kMaxAppLinkBytes || std::memchr(bytes, '\0', size))
        return false;
    // Without an output buffer the call just counts characters; the strict flag makes it return 0
    // for malformed UTF-8.
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes, static_cast<int>(size), nullptr, 0) > 0;
}

}  // namespace

bool sendAppLinkText(HWND window, const std::string& link)
{
    if (!isLink(link.data(), link.size()))
        return false;
    COPYDATASTRUCT data{};
    data.dwData = kAppLinkTag;
    data.cbData = static_cast<DWORD>(link.size());
    data.lpData = const_cast<char*>(link.data());
    DWORD_PTR taken = FALSE;
    // A hung or busy instance must not hold this start.
    const LRESULT sent = SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                                             kAppLinkSendTimeoutMs, &taken);
    // A non-zero result means only that the window answered in time; whether it kept the link is
    // in the answer itself.
    return sent != 0 && taken == TRUE;
}

bool SendAppLink(HWND window)
{
    const auto link = deep_link::firstAppLink(getCommandLineArguments());
    return !link || sendAppLinkText(window, *link);
}

std::optional<std::string> appLinkFromCopyData(const COPYDATASTRUCT& data)
{
    if (data.dwData != kAppLinkTag || !data.lpData)
        return std::nullopt;
    const auto* bytes = static_cast<const char*>(data.lpData);
    if (!isLink(bytes, data.cbData))
        return std::nullopt;
    // Copied because the sender's data is valid only while WM_COPYDATA is being handled.
    return std::string(bytes, data.cbData);
}

}  // namespace kaliro::win32host
