#pragma once

#include "app/store/rows.h"

#include <QString>

namespace kaliro::nodes {

// What the test-result cells show when no test of theirs runs.
enum class UsableMark { none, usable, unusable };
UsableMark usableMark(const store::OutboundHandler& node);
// One decimal, only for a usable node with a measured speed.
QString speedText(const store::OutboundHandler& node);
// Whole milliseconds, only for a usable node with a measured latency.
QString pingText(const store::OutboundHandler& node);

}  // namespace kaliro::nodes
