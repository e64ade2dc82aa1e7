#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace kaliro::devcore::service {

// The directory of the service's state is named by this variable; without it the
// service keeps its state in the user's runtime directory.
inline constexpr const char* kStateDirVariable = "KALIRO_CORE_SERVICE_DIR";

// Files inside the state directory. The helper holds an exclusive lock on kLockFile
// for as long as it lives, so a crashed or killed helper never looks alive (the
// kernel drops the lock with the process, also for a zombie or a reused pid).
inline constexpr const char* kLockFile = "lock";
inline constexpr const char* kStateFile = "state";
inline constexpr const char* kLogFile = "service.log";

// What the helper last wrote: its phase ("starting", "running", "stopping",
// "stopped" or "failed"), its pid and, for "failed", the error text.
struct ServiceState {
    std::string phase;
    pid_t pid = 0;
    std::string error;
};

// The state directory, created owner-only when missing; nullopt with `error` set
// when it cannot be made or belongs to someone else.
std::optional<std::string> stateDirectory(std::string& error);

// Replaces the state file whole (temporary file and rename), so a reader never
// sees half of it.
bool writeState(const std::string& directory, const ServiceState& state);
std::optional<ServiceState> readState(const std::string& directory);

// Whether a helper holds the lock right now. Never blocks.
bool helperAlive(const std::string& directory);

}  // namespace kaliro::devcore::service
