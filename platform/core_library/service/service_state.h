#pragma once

#include <string>

// The development core's privileged-service mode. The service is a helper process
// (zuel_service, installed beside the library) that reads the configuration file and
// runs the core exactly as an in-process Start would; it outlives the process that
// started it, and a later process finds it through its state directory.
namespace kaliro::devcore::service {

// Starts the helper with the configuration file at `configPath` and waits until the
// core in it runs or has failed. Returns the error text, empty on success.
std::string startService(const std::string& configPath);

// Ends the helper's core and waits for the helper to exit. A service that does not
// run counts as stopped. Returns the error text, empty on success.
std::string stopService();

// "starting", "running", "stopping" or "stopped", read from the state directory
// without waiting for anything.
std::string serviceRunState();

}  // namespace kaliro::devcore::service
