#pragma once

#include <string>

namespace kaliro::win32host {

// UTF-8 of a UTF-16 text; empty for no text, an empty text, or text that is not valid
// UTF-16 (an unpaired surrogate never becomes a replacement character).
std::string utf8FromUtf16(const wchar_t* text);

}  // namespace kaliro::win32host
