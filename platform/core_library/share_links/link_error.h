#pragma once

#include <stdexcept>

namespace kaliro::devcore {

// Why one share link did not become a node. The text never holds the link itself:
// links carry passwords and keys.
class LinkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace kaliro::devcore
