#pragma once

#include <QString>

namespace kaliro::nodes {

// How a group's name is shown: "default", "free" and "all" in the current language,
// any other name as it is.
QString groupDisplayName(const QString& name);

}  // namespace kaliro::nodes
