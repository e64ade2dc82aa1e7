/*
 * Opens the core library and calls its `DevCore...` functions by name. Each wrapper looks its
 * export up through `get`, casts it to the signature written at the call, and hands strings over
 * as C strings or as a pointer with a length. Nothing checks these signatures against the library,
 * so a changed export has to be changed here too. Bindings built from `resolver()` look their
 * symbols up in the same way as the wrappers.
 */
#pragma once

// Test-side access to the development core's control exports, resolved from the
// library the application would load (coreLibraryPath()).

#include "app/core_control/library/core_library_path.h"
#include "app/core_control/library/native_library.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace kaliro::devcore::testing {

class DevCoreHandle {
public:
    // Points the core library path at the build's bin directory (KALIRO_BIN_DIR from
    // the environment, else the one the test target was built for) and opens the library.
    DevCoreHandle()
    {
        // Has to come before coreLibraryPath() is asked, since the path is built on this
        // directory. The class does not put the earlier directory back when the handle goes away.
        core_control::setCoreLibraryBaseDirectory(binDirectory());
        m_resolve = core_control::openNativeLibrary(core_control::coreLibraryPath());
    }

    static QString binDirectory()
    {
        // The environment wins over the directory compiled in, and a variable set to nothing
        // counts as unset.
        const QByteArray bin = qgetenv("KALIRO_BIN_DIR");
        if (!bin.isEmpty())
            return QString::fromLocal8Bit(bin);
#ifdef KALIRO_TEST_BIN_DIR
        return QStringLiteral(KALIRO_TEST_BIN_DIR);
#else
        // Reached at run time, when the handle is constructed, in targets built without the macro.
        throw std::runtime_error("KALIRO_BIN_DIR is not set");
#endif
    }

    core_control::SymbolResolver resolver() const { return m_resolve; }

    void reset() { get<void (*)()>("DevCoreReset")(); }
    void setDownloadDeadline(std::chrono::milliseconds deadline)
    {
        // The export takes 32-bit milliseconds: a deadline given as 2 seconds arrives as 2000.
        get<void (*)(int32_t)>("DevCoreSetDownloadDeadline")(static_cast<int32_t>(deadline.count()));
    }
    void fail(const std::string& method, const std::string& message, int32_t times = -1, int32_t code = 0)
    {
        // The export wants the code before the message; the wrapper has them the other way round,
        // which lets callers leave out `times` and `code`.
        get<void (*)(const char*, int32_t, const char*, int32_t)>("DevCoreFail")(method.c_str(), code, message.c_str(), times);
    }
    // DevCoreScriptKey: how `method` answers for `key` (dev_core_control.h).
    void scriptReply(const std::string& method, const std::string& key, const std::string& reply, int32_t delayMs = 0)
    {
        scriptKey(method, key, 1, reply, 0, {}, delayMs);
    }
    void scriptFailure(const std::string& method, const std::string& key, const std::string& message, int32_t code = 14)
    {
        scriptKey(method, key, 2, {}, code, message, 0);
    }
    void scriptOmission(const std::string& method, const std::string& key) { scriptKey(method, key, 3, {}, 0, {}, 0); }
    void scriptDelay(const std::string& method, const std::string& key, int32_t delayMs) { scriptKey(method, key, 0, {}, 0, {}, delayMs); }
    void hold(const std::string& method) { get<void (*)(const char*)>("DevCoreHold")(method.c_str()); }
    void release(const std::string& method) { get<void (*)(const char*)>("DevCoreRelease")(method.c_str()); }
    int callCount(const std::string& method) { return get<int32_t (*)(const char*)>("DevCoreCallCount")(method.c_str()); }
    int heldCalls(const std::string& method) { return get<int32_t (*)(const char*)>("DevCoreHeldCalls")(method.c_str()); }
    std::string lastRequest(const std::string& method)
    {
        // Asked twice: the first call, with no buffer, gives the length or a negative number when
        // nothing is recorded, and the second fills a string of that length. Call it when no new
        // request of this method can arrive in between, since the length belongs to the request
        // seen first.
        auto f = get<int32_t (*)(const char*, void*, int32_t)>("DevCoreLastRequest");
        const int32_t length = f(method.c_str(), nullptr, 0);
        if (length < 0)
            throw std::runtime_error("no request recorded for " + method);
        std::string bytes(static_cast<size_t>(length), '\0');
        f(method.c_str(), bytes.data(), length);
        return bytes;
    }
    void writeError(const std::string& text) { get<void (*)(const char*)>("DevCoreWriteError")(text.c_str()); }
    int emitCommunicate(const std::string& serialized)
    {
        return get<int32_t (*)(const void*, int32_t)>("DevCoreEmitCommunicate")(serialized.data(), static_cast<int32_t>(serialized.size()));
    }
    int emitUserLog(const std::string& serialized)
    {
        return get<int32_t (*)(const void*, int32_t)>("DevCoreEmitUserLog")(serialized.data(), static_cast<int32_t>(serialized.size()));
    }
    // -1 without a run; else bit 0 userLog, bit 1 logAppId.
    int userLogSwitches() { return get<int32_t (*)()>("DevCoreUserLogSwitches")(); }
    void exit(const std::string& message) { get<void (*)(const char*)>("DevCoreExit")(message.c_str()); }
    int exitCallbacks() { return get<int32_t (*)()>("DevCoreExitCallbacks")(); }

    struct Counts {
        int64_t allocations, frees, badFrees, live;
    };
    Counts counts()
    {
        // Four separate calls, so the numbers are not one snapshot while the core is still
        // working. Compare them once it is idle.
        return {get<int64_t (*)()>("DevCoreAllocations")(), get<int64_t (*)()>("DevCoreFrees")(),
                get<int64_t (*)()>("DevCoreBadFrees")(), get<int64_t (*)()>("DevCoreLiveAllocations")()};
    }

private:
    // The callers above choose `kind`: 0 delays, 1 replies, 2 fails and 3 omits; they pass empty
    // or zero values for what their kind does not carry. The reply travels with its length because
    // a serialized message may hold zero bytes, while method, key and message end at their first
    // zero byte.
    void scriptKey(const std::string& method, const std::string& key, int32_t kind, const std::string& reply, int32_t code,
                   const std::string& message, int32_t delayMs)
    {
        get<void (*)(const char*, const char*, int32_t, const void*, int32_t, int32_t, const char*, int32_t)>("DevCoreScriptKey")(
            method.c_str(), key.c_str(), kind, reply.data(), static_cast<int32_t>(reply.size()), code, message.c_str(), delayMs);
    }

    // `F` is the whole function pointer type. A missing export shows when its wrapper is first
    // called, not when the library is opened.
    template <typename F>
    F get(const char* name) const
    {
        void* symbol = m_resolve(name);
        if (!symbol)
            throw std::runtime_error(std::string("the development core has no ") + name);
        return reinterpret_cast<F>(symbol);
    }

    core_control::SymbolResolver m_resolve;
};

}  // namespace kaliro::devcore::testing
