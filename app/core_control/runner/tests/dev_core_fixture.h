#pragma once

#include "app/core_control/library/core_library_bindings.h"
#include "app/core_control/runner/core_runner_error.h"
#include "tests/support/test_wait.h"
#include "zuel/config.pb.h"

#include <QFuture>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

namespace kaliro::core_control::testing {

// The runner tests drive the event loop while they wait.
using testenv::drainEvents;
using testenv::failureOf;
using testenv::waitFor;
using testenv::waitUntil;

// An elevation query answered at once: the test runs with or without administrator rights.
inline std::function<QFuture<bool>()> elevationQuery(bool admin)
{
    return [admin] { return QtFuture::makeReadyFuture(admin); };
}

// The development core where the application looks for it (the build's bin
// directory), with its test-only controls.
class DevCore {
public:
    static DevCore& instance();

    std::shared_ptr<CoreLibraryBindings> bindings() const { return m_bindings; }

    void reset();
    // The next `times` calls of the export fail with `message` (GetElvoStatus
    // returns it as its state text); times < 0: until reset.
    void fail(const char* method, const char* message, int times = 1);
    void hold(const char* method);
    void release(const char* method);
    int callCount(const char* method);
    // The running core ends on its own and calls its exit callback from a library thread.
    void exitOnItsOwn(const char* message);
    int64_t frees();
    int64_t badFrees();
    // A text the library allocated (and counts), for handing to an exit callback.
    char* libraryText();

private:
    DevCore();
    void* symbol(const char* name) const;

    SymbolResolver m_resolver;
    std::shared_ptr<CoreLibraryBindings> m_bindings;
};

// The build's bin directory, where the application's layout (data/...) begins.
QString binDirectory();

// A configuration the development core can run: its ClientService on a free
// loopback port, with a fresh client certificate. `tun` adds a TUN block.
zuel::ElvoConfig runnableConfig(bool tun = false);

// Whether something accepts TCP connections on 127.0.0.1:port.
bool portAccepts(uint32_t port);

// Collects what the runner prints while it lives.
class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    QStringList lines() const;
    int count(const QString& line) const;

private:
    mutable QMutex m_mutex;
    QStringList m_lines;
};

}  // namespace kaliro::core_control::testing
