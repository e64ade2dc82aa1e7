/*
 * Wraps each core export in its whole call sequence, so callers deal in Qt types and exceptions
 * instead of raw buffers. Status and exit texts go through takeLibraryText, and calls that answer
 * with an error text go through callForErrorText or callWithBuffer.
 */
#include "app/core_control/library/core_library_bindings.h"

#include "app/core_control/library/library_text.h"

namespace kaliro::core_control {
namespace {
std::function<void(char*)> freeStringOf(CoreLibraryBindings& bindings)
{
    // Holds a reference, so the returned function must not outlive `bindings`.
    return [&bindings](char* text) { bindings.freeString(text); };
}
}  // namespace

QString readElvoStatus(CoreLibraryBindings& bindings)
{
    return takeLibraryText(bindings.getElvoStatus(), freeStringOf(bindings));
}

void startCore(CoreLibraryBindings& bindings, const QByteArray& serializedConfig, CoreExitCallback onExit)
{
    callWithBuffer(
        serializedConfig, [&](void* buffer, int32_t length) { return bindings.start(buffer, length, onExit); },
        freeStringOf(bindings));
}

void stopCore(CoreLibraryBindings& bindings)
{
    callForErrorText([&] { return bindings.stop(); }, freeStringOf(bindings));
}

void startCoreService(CoreLibraryBindings& bindings, const QString& configPath)
{
    // The path goes as its UTF-8 bytes followed by one NUL.
    QByteArray path = configPath.toUtf8();
    path.append('\0');
    // The length is ignored because the export takes only a pointer and relies on the NUL: a path
    // of 4 bytes is passed as 5.
    callWithBuffer(
        path, [&](void* buffer, int32_t) { return bindings.startService(static_cast<char*>(buffer)); },
        freeStringOf(bindings));
}

void stopCoreService(CoreLibraryBindings& bindings)
{
    callForErrorText([&] { return bindings.stopService(); }, freeStringOf(bindings));
}

QString takeExitMessage(CoreLibraryBindings& bindings, char* message)
{
    // The text is freed here, so `message` must not be used or passed in again afterwards.
    return takeLibraryText(message, freeStringOf(bindings));
}

}  // namespace kaliro::core_control
