#pragma once

#include <exception>

namespace kaliro::core_control {

// Tells the user that starting the core failed: "Failed to start: " and the error's
// text. A configuration error carries a finished text for the user and is not
// logged; any other error is logged as "start error". Used by the connect request
// and by the settings whose change restarts the core.
void showStartFailure(const std::exception_ptr& error);

}  // namespace kaliro::core_control
