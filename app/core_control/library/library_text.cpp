/*
 * Turns what a core library call hands back, a C string that has to be released, into a QString or
 * an exception. takeLibraryText() is the shared last step: both callers run their export, pass the
 * returned pointer through it and treat a non-empty result as the failure message. An empty text
 * therefore means success, while a null one is itself a failure.
 */
#include "app/core_control/library/library_text.h"

#include "app/core_control/library/core_library_error.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace kaliro::core_control {

QString takeLibraryText(char* text, const std::function<void(char*)>& freeString)
{
    if (!text)
        throw CoreLibraryError(QStringLiteral("the core library returned a null text"));
    QStringDecoder decoder(QStringConverter::Utf8);
    // decode() converts only when its result becomes a QString, so the declared type matters: with
    // auto, the bytes would be read after freeString() and hasError() asked too early.
    const QString converted = decoder.decode(QByteArrayView(text, static_cast<qsizetype>(std::strlen(text))));
    const bool malformed = decoder.hasError();
    freeString(text);
    if (malformed)
        throw CoreLibraryError(QStringLiteral("the core library returned a text that is not valid UTF-8"));
    return converted;
}

void callWithBuffer(const QByteArray& input, const std::function<char*(void*, int32_t)>& call,
                    const std::function<void(char*)>& freeString)
{
    if (input.size() > std::numeric_limits<int32_t>::max())
        throw CoreLibraryError(QStringLiteral("the input for the core library is too large"));
    // At least one byte, so the library never receives a null buffer.
    std::unique_ptr<void, decltype(&std::free)> buffer(std::calloc(std::max<qsizetype>(input.size(), 1), 1), &std::free);
    if (!buffer)
        throw std::bad_alloc();
    if (!input.isEmpty())
        std::memcpy(buffer.get(), input.constData(), static_cast<size_t>(input.size()));
    // The cast loses nothing after the size check above. Should the text be null or malformed, the
    // unique_ptr releases the buffer as the exception leaves.
    char* result = call(buffer.get(), static_cast<int32_t>(input.size()));
    const QString error = takeLibraryText(result, freeString);
    buffer.reset();
    if (!error.isEmpty())
        throw CoreLibraryError(error);
}

void callForErrorText(const std::function<char*()>& call, const std::function<void(char*)>& freeString)
{
    const QString error = takeLibraryText(call(), freeString);
    if (!error.isEmpty())
        throw CoreLibraryError(error);
}

}  // namespace kaliro::core_control
