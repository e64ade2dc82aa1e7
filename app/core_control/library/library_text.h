#pragma once

#include "platform/core_abi/core_library_abi.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace kaliro::core_control {

// Converts a text the core library returned (strict UTF-8) and frees it with
// FreeString, exactly once, also when the conversion fails. A null text is an error
// and is not freed. Throws CoreLibraryError.
QString takeLibraryText(char* text, const std::function<void(char*)>& freeString);

// Calls an export that takes an input buffer and returns an error text: copies
// `input` into a zero-initialised buffer of exactly its size, calls, converts and
// frees the text, frees the buffer, and throws CoreLibraryError with the text
// unless it is empty.
void callWithBuffer(const QByteArray& input, const std::function<char*(void* buffer, int32_t length)>& call,
                    const std::function<void(char*)>& freeString);

// The same for an export without input.
void callForErrorText(const std::function<char*()>& call, const std::function<void(char*)>& freeString);

}  // namespace kaliro::core_control
