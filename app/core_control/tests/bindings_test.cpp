/*
 * Tests the calls into the core library from two sides. The BindingsTest cases resolve their
 * exports from the development core, which counts the blocks it hands out and takes back and can
 * be scripted to answer a call with a given text. The BindingsEdgeCases tests resolve hand-made
 * functions from a map instead, to return null, malformed or oddly sized results. In both, errorOf
 * turns the outcome of a call into a string that a table can compare. The last test covers where
 * the library is looked for and what a failed load reports.
 */
#include "app/core_control/library/api_server_bindings.h"
#include "app/core_control/library/core_library_bindings.h"
#include "app/core_control/library/core_library_error.h"
#include "app/core_control/library/core_library_path.h"
#include "app/core_control/library/generate_tls.h"
#include "app/core_control/paths/system_facts.h"
#include "platform/core_library/testing/dev_core_handle.h"

#include "zuel/api.pb.h"
#include "zuel/config.pb.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>

using namespace kaliro::core_control;
using kaliro::devcore::testing::DevCoreHandle;

namespace {

// Success gives a marker instead of an empty string, so that an error with an empty text would not
// pass for success. An exception of another type is not caught and fails the test.
QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const CoreLibraryError& e) {
        return e.text();
    }
    return QStringLiteral("<no error>");
}

class BindingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        core.reset();
        // Read after the reset; TearDown compares its live count with the one at the end of the
        // test.
        before = core.counts();
    }
    void TearDown() override
    {
        // Every block the library handed out came back exactly once, with the right function.
        const auto after = core.counts();
        EXPECT_EQ(after.allocations, after.frees);
        EXPECT_EQ(after.badFrees, 0);
        EXPECT_EQ(after.live, before.live);
        core.reset();
    }

    DevCoreHandle core;
    DevCoreHandle::Counts before{};
};

zuel::ElvoConfig runConfig(int port, const std::string& clientCert)
{
    zuel::ElvoConfig config;
    config.mutable_grpc()->set_address("127.0.0.1");
    config.mutable_grpc()->set_port(static_cast<uint32_t>(port));
    config.mutable_grpc()->set_clientcert(clientCert);
    return config;
}

// The conversion goes by length, so zero bytes inside the serialized message are kept.
QByteArray bytesOf(const google::protobuf::Message& message)
{
    return QByteArray::fromStdString(message.SerializeAsString());
}

}  // namespace

// The rows run in order against one core and build on each other: the second Start expects the
// core that the first one left running, and Stop then ends it. Moving or removing a row can change
// what a later one should expect.
TEST_F(BindingsTest, ExportsAgainstTheDevelopmentCore)
{
    ApiServerBindings api(core.resolver());
    CoreLibraryBindings runner(core.resolver());
    const zuel::tls::Certificate certificate = generateTlsWith(api);
    ASSERT_NE(certificate.certificate().find("BEGIN CERTIFICATE"), std::string::npos);
    ASSERT_NE(certificate.key().find("PRIVATE KEY"), std::string::npos);

    QTemporaryDir dir;
    // The service helper keeps its state beside the test's files, never in the shared
    // default directory where a helper left by a crashed run would be found.
    qputenv("KALIRO_CORE_SERVICE_DIR", dir.filePath(QStringLiteral("service")).toLocal8Bit());
    const QString configPath = dir.filePath(QStringLiteral("config"));
    {
        // The inner scope closes the file, so its content is flushed before StartService is given
        // the path.
        QFile file(configPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytesOf(runConfig(freeLoopbackPort(), certificate.certificate())));
    }
    zuel::api::ApiServerConfig apiConfig;
    apiConfig.set_listenaddr("127.0.0.1:" + std::to_string(freeLoopbackPort()));
    apiConfig.set_clientcert(certificate.certificate());

    struct Case {
        const char* name;
        // Deferred, so that the loop can set the script and read the counters before the library
        // is called.
        std::function<void()> call;
        std::string script;  // the library's error text; empty: not scripted
        QString expectedError;  // empty: success
    };
    const Case cases[] = {
        {"StartApiServer", [&] { startApiServer(api, bytesOf(apiConfig)); }, {}, {}},
        {"StartApiServer", [&] { startApiServer(api, QByteArrayLiteral("\xff\xff\xff")); }, {},
         QStringLiteral("the configuration does not parse as zuel.api.ApiServerConfig")},
        // A single blank is not success.
        {"StartApiServer", [&] { startApiServer(api, bytesOf(apiConfig)); }, " ", QStringLiteral(" ")},
        {"Start", [&] { startCore(runner, bytesOf(runConfig(freeLoopbackPort(), certificate.certificate())), nullptr); }, {}, {}},
        {"Start", [&] { startCore(runner, bytesOf(runConfig(freeLoopbackPort(), certificate.certificate())), nullptr); }, {},
         QStringLiteral("the core is already running")},
        {"Stop", [&] { stopCore(runner); }, {}, {}},
        {"StartService", [&] { startCoreService(runner, configPath); }, "needs user approval", QStringLiteral("needs user approval")},
        {"StartService", [&] { startCoreService(runner, configPath); }, {}, {}},
        {"StopService", [&] { stopCoreService(runner); }, {}, {}},
        {"StartService", [&] { startCoreService(runner, dir.filePath(QStringLiteral("missing"))); }, {},
         QStringLiteral("cannot read the configuration file ") + dir.filePath(QStringLiteral("missing"))},
        {"GenerateTls", [&] { generateTlsWith(api); }, "no entropy", QStringLiteral("no entropy")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " script '" + c.script + "'");
        // The 1 limits the script to one call. That is why the StartService row after \"needs user
        // approval\" can expect success without clearing anything.
        if (!c.script.empty())
            core.fail(c.name, c.script, 1);
        // Differences are compared because the totals already include the certificate made above
        // and the earlier rows.
        const auto counts = core.counts();
        EXPECT_EQ(errorOf(c.call), c.expectedError.isEmpty() ? QStringLiteral("<no error>") : c.expectedError);
        const auto after = core.counts();
        // Each call's text (and, for GenerateTls, nothing else on failure) came back once.
        EXPECT_EQ(after.allocations - counts.allocations, after.frees - counts.frees);
        EXPECT_EQ(after.badFrees, 0);
    }
    // The path went as UTF-8 with one NUL; the configuration buffer exactly as serialized.
    EXPECT_EQ(core.lastRequest("StartService"), dir.filePath(QStringLiteral("missing")).toStdString());
    // The rows sent apiConfig, then bytes that do not parse, then apiConfig again with a scripted
    // error. Finding apiConfig here shows that a request is recorded even when its answer is
    // scripted.
    EXPECT_EQ(core.lastRequest("StartApiServer"), apiConfig.SerializeAsString());
    // The variable belongs to the whole process and would otherwise point later tests at a
    // directory that is deleted with this one.
    qunsetenv("KALIRO_CORE_SERVICE_DIR");
}

TEST_F(BindingsTest, StatusTextFollowsTheRunningCore)
{
    ApiServerBindings api(core.resolver());
    CoreLibraryBindings runner(core.resolver());
    const auto certificate = generateTlsWith(api);
    EXPECT_EQ(readElvoStatus(runner), QStringLiteral("stopped"));
    startCore(runner, bytesOf(runConfig(freeLoopbackPort(), certificate.certificate())), nullptr);
    EXPECT_EQ(readElvoStatus(runner), QStringLiteral("running"));
    stopCore(runner);
    EXPECT_EQ(readElvoStatus(runner), QStringLiteral("stopped"));
    // For this export the script is not an error: the scripted text comes back as the status
    // itself, although the core was stopped just before.
    core.fail("GetElvoStatus", "starting", 1);
    EXPECT_EQ(readElvoStatus(runner), QStringLiteral("starting"));
}

namespace {
// Globals, because the exit callback is a plain function pointer that receives the message and
// nothing else. The mutex covers the list, since the callback may come on a thread other than the
// test's.
std::mutex g_exitMutex;
std::condition_variable g_exitCalled;
std::vector<char*> g_exitMessages;

// Stores the pointer without copying or freeing the text. The block stays owned by the test until
// takeExitMessage gives it back to the library.
void recordExit(char* message)
{
    std::lock_guard lock(g_exitMutex);
    g_exitMessages.push_back(message);
    g_exitCalled.notify_all();
}
}  // namespace

// The second pass sends an empty message, which is still a block that has to go back to the
// library. That it went back exactly once is checked by the counters in TearDown.
TEST_F(BindingsTest, ExitMessageIsFreedOnceAlsoWhenEmpty)
{
    ApiServerBindings api(core.resolver());
    CoreLibraryBindings runner(core.resolver());
    const auto certificate = generateTlsWith(api);
    for (const std::string message : {"core crashed", ""}) {
        g_exitMessages.clear();
        startCore(runner, bytesOf(runConfig(freeLoopbackPort(), certificate.certificate())), &recordExit);
        core.exit(message);
        std::unique_lock lock(g_exitMutex);
        // The predicate also covers a callback that came before the wait began, when the
        // notification has already passed. Ten seconds bound the wait if no callback comes.
        ASSERT_TRUE(g_exitCalled.wait_for(lock, std::chrono::seconds(10), [] { return !g_exitMessages.empty(); }));
        ASSERT_EQ(g_exitMessages.size(), 1u);
        EXPECT_EQ(takeExitMessage(runner, g_exitMessages.front()), QString::fromStdString(message));
    }
    EXPECT_EQ(core.exitCallbacks(), 2);
    // After Stop has returned the callback is never called: the core counts a callback
    // before its DevCoreExit returns.
    g_exitMessages.clear();
    startCore(runner, bytesOf(runConfig(freeLoopbackPort(), certificate.certificate())), &recordExit);
    stopCore(runner);
    core.exit("late");
    // Still the two callbacks from the loop above; the exit after Stop added none.
    EXPECT_EQ(core.exitCallbacks(), 2);
    std::lock_guard lock(g_exitMutex);
    EXPECT_TRUE(g_exitMessages.empty());
}

// Behaviour a well-made library never shows, through hand-made exports.
namespace {

// A library made of a map from export names to functions. The results and counters are static
// because the exports are plain functions with no object to reach, so each case has to reset what
// it is going to check.
struct FakeLibrary {
    std::map<std::string, void*> exports;
    static inline int freedTexts = 0;
    static inline int freedBytes = 0;
    static inline std::string lastBuffer;
    static inline GenerateTlsResult tlsResult{};
    static inline char* textResult = nullptr;

    // The returned function refers to this object, which therefore has to outlive its use. A name
    // that is not in the map resolves to null, which is how a missing export is played.
    SymbolResolver resolver() const
    {
        return [this](const char* name) -> void* {
            auto it = exports.find(name);
            return it == exports.end() ? nullptr : it->second;
        };
    }
};

// Counts and frees nothing, because the texts handed out below are static arrays that were never
// allocated.
void fakeFreeString(char*) { ++FakeLibrary::freedTexts; }
void fakeFreeBytes(void*) { ++FakeLibrary::freedBytes; }
GenerateTlsResult fakeGenerateTls() { return FakeLibrary::tlsResult; }
// Copies exactly `length` bytes, so a wrong length would show up when lastBuffer is compared.
char* fakeStartApiServer(void* config, int32_t length)
{
    FakeLibrary::lastBuffer.assign(static_cast<char*>(config), static_cast<size_t>(length));
    return FakeLibrary::textResult;
}

// Writable arrays, since the exports return a non-const char*. In the malformed one, c3 announces
// a two-byte UTF-8 sequence but 28 is not a continuation byte.
char kEmpty[] = "";
char kMalformed[] = "\xc3\x28";
char kChinese[] = "\xe9\x9c\x80\xe8\xa6\x81";  // 需要

}  // namespace

TEST(BindingsEdgeCases, TextsAndTlsResults)
{
    FakeLibrary fake;
    fake.exports = {{"FreeString", reinterpret_cast<void*>(&fakeFreeString)},
                    {"FreeBytes", reinterpret_cast<void*>(&fakeFreeBytes)},
                    {"GenerateTls", reinterpret_cast<void*>(&fakeGenerateTls)},
                    {"StartApiServer", reinterpret_cast<void*>(&fakeStartApiServer)}};
    ApiServerBindings bindings(fake.resolver());

    struct TextCase {
        char* text;
        QString expectedError;
        int expectedFrees;
    };
    // A text goes back to the library once whatever it holds, even when it cannot be decoded. Only
    // the null one leaves nothing to free.
    const TextCase texts[] = {
        {kEmpty, QStringLiteral("<no error>"), 1},
        {kChinese, QString::fromUtf8(kChinese), 1},
        {kMalformed, QStringLiteral("the core library returned a text that is not valid UTF-8"), 1},
        {nullptr, QStringLiteral("the core library returned a null text"), 0},
    };
    for (const TextCase& c : texts) {
        FakeLibrary::freedTexts = 0;
        FakeLibrary::textResult = c.text;
        EXPECT_EQ(errorOf([&] { startApiServer(bindings, QByteArrayLiteral("abc")); }), c.expectedError);
        EXPECT_EQ(FakeLibrary::freedTexts, c.expectedFrees);
        EXPECT_EQ(FakeLibrary::lastBuffer, "abc");  // exactly the bytes, no terminator
    }

    static char certificateBytes[8] = {};
    struct TlsCase {
        GenerateTlsResult result;
        QString expectedError;
        int expectedByteFrees;
    };
    // The bytes are expected back only when the call succeeds, and a length of 0 counts as
    // success. With an error text, a null pointer or a length of -1 the bytes are not passed to
    // FreeBytes.
    const TlsCase tls[] = {
        {{certificateBytes, 0, kEmpty}, QStringLiteral("<no error>"), 1},
        {{certificateBytes, 4, kChinese}, QString::fromUtf8(kChinese), 0},
        {{nullptr, 5, kEmpty}, QStringLiteral("the core library returned no TLS material"), 0},
        {{certificateBytes, -1, kEmpty}, QStringLiteral("the core library returned TLS material of negative length"), 0},
    };
    for (const TlsCase& c : tls) {
        FakeLibrary::freedTexts = 0;
        FakeLibrary::freedBytes = 0;
        FakeLibrary::tlsResult = c.result;
        EXPECT_EQ(errorOf([&] { generateTlsWith(bindings); }), c.expectedError);
        // The text is freed in all four rows, also in those that fail because of the bytes.
        EXPECT_EQ(FakeLibrary::freedTexts, 1);
        EXPECT_EQ(FakeLibrary::freedBytes, c.expectedByteFrees);
    }
}

// Creating the bindings succeeds with an empty map; the error comes from the call that needs the
// export and names it.
TEST(BindingsEdgeCases, MissingExportFailsItsCall)
{
    FakeLibrary fake;
    CoreLibraryBindings bindings(fake.resolver());
    EXPECT_EQ(errorOf([&] { stopCore(bindings); }), QStringLiteral("the core library has no export Stop"));
}

TEST(CoreLibraryPath, UnderTheEngineAssetsAndLoadErrors)
{
    // An empty directory: the path can be composed under it, but loading from that path must fail.
    QTemporaryDir dir;
    setCoreLibraryBaseDirectory(dir.path());
    EXPECT_EQ(coreLibraryPath(), dir.filePath(QStringLiteral("data/assets/packages/elvo_windows/assets/zuel.so")));
    const QString error = errorOf([] { ApiServerBindings::open(coreLibraryPath()); });
    EXPECT_TRUE(error.contains(QStringLiteral("zuel.so"))) << error.toStdString();
    // generateTls fails its caller with the same load error.
    auto future = generateTls();
    // waitForFinished rethrows what the future holds, so errorOf sees the load error as if the
    // call had been direct.
    EXPECT_EQ(errorOf([&] { future.waitForFinished(); }), error);
    // The base directory is shared by the whole process, so it is pointed back at the development
    // core for the tests that follow.
    setCoreLibraryBaseDirectory(DevCoreHandle::binDirectory());
}
