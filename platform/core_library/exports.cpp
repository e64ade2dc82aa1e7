// The nine exports of the core library and the development core's test controls.

#include "platform/core_library/allocations.h"
#include "platform/core_library/api_servers.h"
#include "platform/core_library/call_script.h"
#include "platform/core_library/dev_core_control.h"
#include "platform/core_library/direct_download.h"
#include "platform/core_library/key_script.h"
#include "platform/core_library/run_logs.h"
#include "platform/core_library/running_core.h"
#include "platform/core_library/service/service_state.h"
#include "platform/core_library/tls_material.h"
#include "platform/core_library/user_log_feed.h"

#include "platform/core_abi/core_library_abi.h"
#include "zuel/tls.pb.h"

#include <algorithm>
#include <atomic>
#include <cstring>

using kaliro::devcore::allocateBytes;
using kaliro::devcore::allocateText;
using kaliro::devcore::BlockKind;
using kaliro::devcore::CallScript;

// C linkage keeps the plain, unmangled name by which a host looks the function up, and default
// visibility keeps it exported even when the library is built with hidden symbols.
#define ZUEL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string bufferOf(const void* data, int32_t length)
{
    // Runs before the buffer has been validated, so a null pointer or a length such as -1 must
    // give an empty record and not reach the size_t cast, where -1 would become a huge size.
    if (length <= 0 || data == nullptr)
        return {};
    return std::string(static_cast<const char*>(data), static_cast<size_t>(length));
}

// A configuration buffer: exactly the serialized message, its length given apart.
template <typename Message>
std::string parseConfig(const void* data, int32_t length, Message& message)
{
    // Null with length 0 passes, since zero bytes are the protobuf encoding of a message with no
    // field set. The returned text is the error; empty means the message was filled.
    if (length < 0 || (data == nullptr && length > 0))
        return "invalid configuration buffer";
    if (!message.ParseFromArray(data, length))
        return "the configuration does not parse as " + message.GetTypeName();
    return {};
}

// Start and Stop calls in progress: the state reads "starting" or "stopping" from
// the moment the export is entered, also while a test holds the call.
std::atomic<int> g_starting{0};
// Counters and not flags, because calls can overlap: with two Stops in progress the count is 2,
// and the first to finish leaves 1, so the state still reads "stopping".
std::atomic<int> g_stopping{0};

// Ties the count to a scope, so that it drops again on each way out of the export, an exception
// included.
class CallInProgress {
public:
    explicit CallInProgress(std::atomic<int>& count) : m_count(count) { ++m_count; }
    ~CallInProgress() { --m_count; }

private:
    std::atomic<int>& m_count;
};

// Records the call and returns the error text the export must report, or empty to go on with the
// real work. It can block here while a test holds the method.
std::string scripted(const char* method, const std::string& request = {})
{
    // An empty message needs a substitute, as the callers take empty text for success. The
    // scripted status code is not used: an export reports text only.
    if (auto failure = CallScript::instance().enter(method, request))
        return failure->message.empty() ? std::string("scripted failure") : failure->message;
    return {};
}

}  // namespace

ZUEL_EXPORT void FreeString(char* text)
{
    // The kind names the function used for the free, so that a block handed out as bytes but
    // returned here can be counted as a bad free.
    kaliro::devcore::freeBlock(text, BlockKind::text);
}

ZUEL_EXPORT void FreeBytes(void* data)
{
    kaliro::devcore::freeBlock(data, BlockKind::bytes);
}

ZUEL_EXPORT char* StartApiServer(void* config, int32_t length)
{
    // The raw bytes are recorded before parsing, so a test can read back even a request that does
    // not parse, and a scripted failure wins over a bad buffer.
    std::string error = scripted("StartApiServer", bufferOf(config, length));
    if (error.empty()) {
        zuel::api::ApiServerConfig parsed;
        error = parseConfig(config, length, parsed);
        if (error.empty())
            error = kaliro::devcore::ApiServers::instance().start(parsed);
    }
    return allocateText(error);
}

ZUEL_EXPORT GenerateTlsResult GenerateTls(void)
{
    // Starts out empty, so a failure leaves null data with length 0 beside the error text.
    GenerateTlsResult result{nullptr, 0, nullptr};
    std::string error = scripted("GenerateTls");
    if (error.empty()) {
        // The caller is on the far side of a C interface, so a std::exception is turned into error
        // text here.
        try {
            const kaliro::devcore::TlsMaterial material = kaliro::devcore::generateTlsMaterial();
            zuel::tls::Certificate certificate;
            certificate.set_certificate(material.certificatePem);
            certificate.set_key(material.keyPem);
            const std::string bytes = certificate.SerializeAsString();
            // Data and error are separate blocks: this one goes back through FreeBytes, the error
            // through FreeString. The length is given apart because serialized bytes may contain
            // zeros.
            result.data = allocateBytes(bytes);
            result.length = static_cast<int32_t>(bytes.size());
        } catch (const std::exception& e) {
            error = e.what();
        }
    }
    result.error = allocateText(error);
    return result;
}

ZUEL_EXPORT char* GetElvoStatus(void)
{
    const std::string script = scripted("GetElvoStatus");
    if (!script.empty())
        return allocateText(script);
    // The order decides what overlapping states read as: a Start in progress hides a Stop, and
    // either hides a core that is already running.
    if (g_starting > 0)
        return allocateText("starting");
    if (g_stopping > 0)
        return allocateText("stopping");
    if (kaliro::devcore::RunningCore::instance().running())
        return allocateText("running");
    // No core in this process: the privileged service's state, read without waiting.
    return allocateText(kaliro::devcore::service::serviceRunState());
}

ZUEL_EXPORT char* Start(void* config, int32_t length, CoreExitCallback onExit)
{
    // Has to stand before scripted(), which may block; the other way round, a held Start would
    // still show the earlier state. The count drops only after the return value has been built.
    CallInProgress inProgress(g_starting);
    std::string error = scripted("Start", bufferOf(config, length));
    if (error.empty()) {
        zuel::ElvoConfig parsed;
        error = parseConfig(config, length, parsed);
        // The callback is passed on only here, so a Start that ended at the script or the parse
        // never hands it over.
        if (error.empty())
            error = kaliro::devcore::RunningCore::instance().start(parsed, onExit);
    }
    return allocateText(error);
}

ZUEL_EXPORT char* Stop(void)
{
    CallInProgress inProgress(g_stopping);
    std::string error = scripted("Stop");
    if (error.empty())
        error = kaliro::devcore::RunningCore::instance().stop();
    return allocateText(error);
}

// The privileged service is a helper process started from the stored configuration
// file; it outlives this process (service/README.md).
ZUEL_EXPORT char* StartService(char* configPath)
{
    // A std::string must not be built from null, so a null path is recorded and passed on as an
    // empty one.
    const std::string path = configPath ? configPath : "";
    std::string error = scripted("StartService", path);
    if (error.empty())
        error = kaliro::devcore::service::startService(path);
    return allocateText(error);
}

ZUEL_EXPORT char* StopService(void)
{
    // Unlike Stop, this raises no counter: while it runs, GetElvoStatus does not read "stopping"
    // on its account but goes on to the service's own state.
    std::string error = scripted("StopService");
    if (error.empty())
        error = kaliro::devcore::service::stopService();
    return allocateText(error);
}

DEVCORE_EXPORT void DevCoreReset(void)
{
    CallScript::instance().reset();
    kaliro::devcore::KeyScript::instance().reset();
    kaliro::devcore::RunningCore::instance().resetExitCallbacks();
    kaliro::devcore::resetAllocationCounts();
    // The empty braces are a duration of zero, which setDownloadDeadline turns into the 60 s
    // default.
    kaliro::devcore::setDownloadDeadline({});
}

DEVCORE_EXPORT void DevCoreWriteError(const char* text)
{
    kaliro::devcore::RunLogs::instance().error(text ? text : "");
}

DEVCORE_EXPORT void DevCoreSetDownloadDeadline(int32_t milliseconds)
{
    kaliro::devcore::setDownloadDeadline(std::chrono::milliseconds(milliseconds));
}

DEVCORE_EXPORT void DevCoreFail(const char* method, int32_t code, const char* message, int32_t times)
{
    // A null message becomes empty text, which an export then reports as "scripted failure".
    CallScript::instance().failNext(method, {code, message ? message : ""}, times);
}

DEVCORE_EXPORT void DevCoreScriptKey(const char* method, const char* key, int32_t kind, const void* reply, int32_t length,
                                     int32_t code, const char* message, int32_t delayMs)
{
    using kaliro::devcore::KeyAnswer;
    // Checked before the cast, so that no value outside the enumeration is stored. A rejected call
    // reports nothing and leaves an earlier script for the key in place.
    if (!method || !key || kind < 0 || kind > static_cast<int32_t>(KeyAnswer::Kind::omit))
        return;
    KeyAnswer answer;
    answer.kind = static_cast<KeyAnswer::Kind>(kind);
    if (reply && length > 0)
        answer.reply.assign(static_cast<const char*>(reply), static_cast<size_t>(length));
    answer.code = code;
    answer.message = message ? message : "";
    // A negative delay counts as none: -5 becomes 0 ms.
    answer.delay = std::chrono::milliseconds(std::max<int32_t>(delayMs, 0));
    kaliro::devcore::KeyScript::instance().script(method, key, std::move(answer));
}

DEVCORE_EXPORT void DevCoreHold(const char* method)
{
    CallScript::instance().hold(method);
}

DEVCORE_EXPORT void DevCoreRelease(const char* method)
{
    CallScript::instance().release(method);
}

DEVCORE_EXPORT int32_t DevCoreCallCount(const char* method)
{
    return CallScript::instance().callCount(method);
}

DEVCORE_EXPORT int32_t DevCoreHeldCalls(const char* method)
{
    return CallScript::instance().heldCalls(method);
}

DEVCORE_EXPORT int32_t DevCoreLastRequest(const char* method, void* buffer, int32_t capacity)
{
    const auto request = CallScript::instance().lastRequest(method);
    if (!request)
        return -1;
    // Copies all or nothing, yet the full length is returned either way: a 40-byte request with
    // capacity 16 leaves the buffer untouched and returns 40, so a caller can ask for the size
    // first. The sign check must precede the cast, or a negative capacity would look enormous.
    if (buffer && capacity >= 0 && request->size() <= static_cast<size_t>(capacity))
        std::memcpy(buffer, request->data(), request->size());
    return static_cast<int32_t>(request->size());
}

DEVCORE_EXPORT int32_t DevCoreEmitCommunicate(const void* message, int32_t length)
{
    zuel::clientgrpc::CommunicateMessage parsed;
    // -1 keeps a malformed message apart from 0, a valid one that no stream received.
    if (length < 0 || !parsed.ParseFromArray(message, length))
        return -1;
    return kaliro::devcore::RunningCore::instance().emitCommunicate(parsed);
}

DEVCORE_EXPORT int32_t DevCoreEmitUserLog(const void* message, int32_t length)
{
    zuel::userlogger::UserLogMessage parsed;
    if (length < 0 || !parsed.ParseFromArray(message, length))
        return -1;
    return kaliro::devcore::RunningCore::instance().emitUserLog(parsed);
}

DEVCORE_EXPORT int32_t DevCoreUserLogSwitches(void)
{
    // Reads the feed directly without passing scripted(), so asking is neither counted as a call
    // nor held.
    return kaliro::devcore::UserLogFeed::instance().switches();
}

DEVCORE_EXPORT void DevCoreExit(const char* message)
{
    kaliro::devcore::RunningCore::instance().exitOnItsOwn(message ? message : "");
}

DEVCORE_EXPORT int32_t DevCoreExitCallbacks(void)
{
    return kaliro::devcore::RunningCore::instance().exitCallbacks();
}

DEVCORE_EXPORT int64_t DevCoreAllocations(void)
{
    // Each of these four getters takes its own reading, so numbers from successive calls need not
    // match while other threads allocate or free.
    return kaliro::devcore::allocationCounts().allocations;
}

DEVCORE_EXPORT int64_t DevCoreFrees(void)
{
    return kaliro::devcore::allocationCounts().frees;
}

DEVCORE_EXPORT int64_t DevCoreBadFrees(void)
{
    return kaliro::devcore::allocationCounts().badFrees;
}

DEVCORE_EXPORT int64_t DevCoreLiveAllocations(void)
{
    return kaliro::devcore::allocationCounts().live;
}
