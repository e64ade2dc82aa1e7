#pragma once

#include "host/dns_guard/filtering_engine.h"

#include <memory>
#include <string>

namespace kaliro::dns_guard {

// The filtering platform of this machine (fwpuclnt).
std::unique_ptr<FilteringEngine> createWindowsFilteringEngine();

// The system's text for a result code (FormatMessageW, the user's language), with its
// own line end; empty when Windows has none.
std::string formatSystemMessage(std::uint32_t code);

// The program's own executable file, however long its path; empty when it cannot be read.
std::wstring getExecutablePath();

}  // namespace kaliro::dns_guard
