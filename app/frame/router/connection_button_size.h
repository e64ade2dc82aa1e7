#pragma once

#include <QString>

namespace kaliro::frame {

// The sizes the shell shows the connection button in: on the compact rail, in the
// narrow layout, and on the wide navigation drawer.
enum class Size { small, middle, large };

// "Size." followed by the value's name.
QString toString(Size size);

}  // namespace kaliro::frame
