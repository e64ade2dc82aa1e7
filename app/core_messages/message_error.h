#pragma once

#include <stdexcept>

namespace kaliro::core_messages {

// An Any that holds another type than expected, bytes that do not parse as the
// expected message, or a protocol this application does not know. The text is
// meant for logs and for the user: it never carries field values.
class MessageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace kaliro::core_messages
