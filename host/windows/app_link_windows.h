#pragma once

#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>

namespace kaliro::win32host {

// WM_COPYDATA from another start of the program carries its link as UTF-8 under this tag.
inline constexpr ULONG_PTR kAppLinkTag = 0x4B4C4E4B;
// Links are short; anything longer is not one of ours.
inline constexpr std::size_t kMaxAppLinkBytes = 32 * 1024;
// How long a start waits for the running instance to take its link.
inline constexpr UINT kAppLinkSendTimeoutMs = 3000;

// Hands `link` to the running instance's main window; false when it was not taken (the
// window refused it, did not answer in time or hangs) or is no link that may be sent.
bool sendAppLinkText(HWND window, const std::string& link);

// The deep-link plugin's forwarding: this start's link (its first argument of the
// "kaliro" scheme) to the running instance's main window; true when the start has no
// link or the instance took it, false when the link was not taken (too long, refused,
// no answer).
bool SendAppLink(HWND window);

// The link a WM_COPYDATA message carries: tagged, at most kMaxAppLinkBytes, not empty,
// strict UTF-8 without NUL; none for anything else.
std::optional<std::string> appLinkFromCopyData(const COPYDATASTRUCT& data);

}  // namespace kaliro::win32host
