#include "app/core_control/runner/core_exit_trampoline.h"

#include "app/core_control/library/core_library_error.h"

#include <mutex>

namespace kaliro::core_control {
namespace {
struct Slot {
    std::mutex mutex;
    bool armed = false;
    PortAddress<WorkerCommand> worker;
    // Kept after disarming: a late call still has to free its text. The library is
    // never closed, so its FreeString stays valid.
    std::shared_ptr<CoreLibraryBindings> bindings;
};

Slot& slot()
{
    static Slot s;
    return s;
}
}  // namespace

void CoreExitTrampoline::arm(std::shared_ptr<CoreLibraryBindings> bindings, PortAddress<WorkerCommand> worker)
{
    std::lock_guard lock(slot().mutex);
    slot().armed = true;
    slot().worker = std::move(worker);
    slot().bindings = std::move(bindings);
}

void CoreExitTrampoline::disarm(const PortAddress<WorkerCommand>& worker)
{
    std::lock_guard lock(slot().mutex);
    if (!(slot().worker == worker))
        return;
    slot().armed = false;
    slot().worker = {};
}

bool CoreExitTrampoline::armed()
{
    std::lock_guard lock(slot().mutex);
    return slot().armed;
}

void CoreExitTrampoline::onExit(char* message)
{
    std::shared_ptr<CoreLibraryBindings> bindings;
    {
        std::lock_guard lock(slot().mutex);
        bindings = slot().bindings;
    }
    CoreExitedCommand exited;
    if (!bindings) {
        // Nothing was ever armed, so nothing can free the text either.
        exited.conversionError = QStringLiteral("exit callback called before any start");
    } else {
        try {
            exited.text = takeExitMessage(*bindings, message);
        } catch (...) {
            // Nothing may escape into the library's thread.
            exited.conversionError = errorText(std::current_exception());
        }
    }
    // Decided under the lock, so a disarm after Stop returns either sees this call
    // queued already or makes it drop.
    std::lock_guard lock(slot().mutex);
    if (!slot().armed)
        return;
    slot().armed = false;  // at most one exit message per run
    slot().worker.send(std::move(exited));
}

}  // namespace kaliro::core_control
