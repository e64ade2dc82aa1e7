#pragma once

#include "app/base/error.h"

namespace kaliro::core_control {

// A failed core configuration build. Carries one finished text for the user, which
// the connect request shows after "Failed to start: ".
class ConfigException : public Error {
public:
    using Error::Error;
};

}  // namespace kaliro::core_control
