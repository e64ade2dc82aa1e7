#pragma once

#include "app/core_control/library/core_library_bindings.h"
#include "app/core_control/runner/core_worker_messages.h"

#include <memory>

namespace kaliro::core_control {

// The core's exit callback is a plain C function pointer without a context
// argument, called at most once per run from any of the library's threads. All
// runs share this one static slot: `onExit` copies the message, frees it with
// FreeString on the calling thread and queues the copy to the armed worker. A call
// while nothing is armed (after Stop has returned, or a second call) only frees.
class CoreExitTrampoline {
public:
    // Arms the slot for one run of the in-process core, replacing what was there.
    static void arm(std::shared_ptr<CoreLibraryBindings> bindings, PortAddress<WorkerCommand> worker);
    // Closes the callback armed for `worker`: later calls are freed and dropped. A
    // slot armed meanwhile for another worker stays as it is.
    static void disarm(const PortAddress<WorkerCommand>& worker);
    static bool armed();

    // The function pointer handed to Start.
    static void onExit(char* message);
};

}  // namespace kaliro::core_control
