#pragma once

#include "app/base/error.h"

namespace kaliro::core_control {

// A failure of the core library: a load error, a missing export, or a non-empty
// error text of an export, carried exactly so that callers can search it.
class CoreLibraryError : public Error {
public:
    using Error::Error;
};

}  // namespace kaliro::core_control
