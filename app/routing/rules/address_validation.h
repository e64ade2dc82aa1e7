#pragma once

#include <QString>

#include <optional>

namespace kaliro::routing {

// The checks hold no state, never fail and trim nothing: blanks around an address
// make it invalid. Only the integer syntax of a port ignores white space around the
// number itself.

// One IPv4 or IPv6 address as inet_pton reads it; an IPv6 address may carry a zone
// after "%" ("fe80::1%eth0", "fe80::1%2"), which must name a network interface of
// this machine.
bool isValidIpAddress(const QString& text);

// The value of an integer from 0 to 65535: white space around it, an optional sign,
// then decimal digits or "0x"/"0X" and hexadecimal digits. None for any other text.
// Fields that store a port read it with this, so that a text the check accepts is
// stored as the number the check saw.
std::optional<int> portNumber(const QString& text);

// Whether portNumber reads the text.
bool isValidPort(const QString& text);

}  // namespace kaliro::routing
