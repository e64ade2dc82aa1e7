/*
 * Runs the in-process core on a thread of its own, driven by messages. The thread builds its
 * worker, which announces its command address and opens the library, and then enters the event
 * loop. Start and stop requests arrive on the command port and are answered by id. The core's exit
 * arrives on the same port through the static trampoline slot, which is armed for each run and
 * disarmed once the run ends.
 */
#include "app/core_control/runner/core_worker.h"

#include "app/core_control/library/core_library_error.h"
#include "app/core_control/library/core_library_path.h"
#include "app/core_control/runner/console.h"
#include "app/core_control/runner/core_exit_trampoline.h"
#include "app/core_control/runner/core_runner_error.h"

#include <QDir>

namespace kaliro::core_control {
namespace {
template <typename... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <typename... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;
}  // namespace

void CoreWorkerThread::run()
{
    CoreWorker worker(m_responses);
    worker.setUp();
    exec();
}

CoreWorker::CoreWorker(PortAddress<WorkerResponse> responses)
    : m_responses(std::move(responses)), m_commands([this](WorkerCommand command) { onCommand(std::move(command)); })
{
}

CoreWorker::~CoreWorker()
{
    // The worker may end without a stop (its runner was dropped): a core that calls
    // back later only has its text freed.
    CoreExitTrampoline::disarm(m_commands.address());
}

void CoreWorker::setUp()
{
    // Sent before the library is opened, so the main side has an address even when loading fails,
    // and later requests can be answered with the load error.
    m_responses.send(WorkerReady{m_commands.address()});
    printConsole(QStringLiteral("current working directory: ") + QDir::toNativeSeparators(QDir::currentPath()));
    try {
        const QString path = coreLibraryPath();
        printConsole(QStringLiteral("pathToLib: ") + path);
        m_bindings = std::make_shared<CoreLibraryBindings>(openNativeLibrary(path));
    } catch (const CoreLibraryError& e) {
        // Every request then fails with this text.
        m_loadError = e.text();
        printConsole(m_loadError);
    }
}

void CoreWorker::onCommand(WorkerCommand command)
{
    std::visit(Overloaded{
                   [this](const ShutdownCommand&) {
                       printConsole(QStringLiteral("shutdown isolate"));
                       m_commands.close();
                       // Ends exec() in run(), which then destroys the worker on this same thread.
                       QThread::currentThread()->exit(0);
                   },
                   [this](const StartCommand& start) { reply(start.id, [&] { startCoreInWorker(start.config); }); },
                   [this](const StopCommand& stop) { reply(stop.id, [&] { stopCoreInWorker(); }); },
                   [this](const CoreExitedCommand& exited) { onCoreExit(exited); },
               },
               command);
}

template <typename Operation>
void CoreWorker::reply(int id, Operation operation)
{
    try {
        operation();
        m_responses.send(RequestResult{id, std::nullopt});
    } catch (...) {
        m_responses.send(RequestResult{id, RemoteFailure{errorText(std::current_exception()), QString()}});
    }
}

void CoreWorker::startCoreInWorker(const QByteArray& config)
{
    if (!m_bindings)
        throw CoreLibraryError(m_loadError);
    // Armed before the core starts, since the exit callback may come from a library thread while
    // startCore is still running.
    CoreExitTrampoline::arm(m_bindings, m_commands.address());
    try {
        startCore(*m_bindings, config, &CoreExitTrampoline::onExit);
    } catch (...) {
        // No run, so no exit to wait for.
        CoreExitTrampoline::disarm(m_commands.address());
        throw;
    }
}

void CoreWorker::stopCoreInWorker()
{
    if (!m_bindings)
        throw CoreLibraryError(m_loadError);
    try {
        stopCore(*m_bindings);
    } catch (...) {
        CoreExitTrampoline::disarm(m_commands.address());
        throw;
    }
    // Disarmed only after the stop has returned: an exit during the stop is still queued, a later
    // one only has its text freed.
    CoreExitTrampoline::disarm(m_commands.address());
}

void CoreWorker::onCoreExit(const CoreExitedCommand& exited)
{
    printConsole(QStringLiteral("onExit called"));
    if (!exited.conversionError.isEmpty())
        printConsole(exited.conversionError);
    m_responses.send(CoreExitMessage{exited.text});
    CoreExitTrampoline::disarm(m_commands.address());
}

}  // namespace kaliro::core_control
