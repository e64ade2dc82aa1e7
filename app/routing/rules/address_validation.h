#pragma once

#include <QString>

#include <optional>

namespace kaliro::routing {

// The checks hold no state, never fail and trim nothing: blanks around an address
// make it invalid. Only the integer syntax of a port or a prefix ignores white space
// around the number itself.

// The integer syntax of ports and prefix lengths: white space around it, an optional
// sign, then decimal digits or "0x"/"0X" and hexadecimal digits, within a signed 64-bit
// value. None for any other text.
std::optional<qint64> integerValue(const QString& text);

// One IPv4 or IPv6 address as inet_pton reads it; an IPv6 address may carry a zone
// after "%" ("fe80::1%eth0", "fe80::1%2"), which must name a network interface of
// this machine.
bool isValidIpAddress(const QString& text);

// An address, one "/" and a prefix length in the integer syntax that fits the family
// (0..32, 0..128). Bits below the prefix may be set ("10.0.0.1/24").
bool isValidCidr(const QString& text);

// A CIDR that isValidCidr accepts as the core reads it: the address as typed, "/", the
// prefix in decimal ("10.0.0.0/ 0x18" gives "10.0.0.0/24"). None for any other text.
std::optional<QString> normalizedCidr(const QString& text);

// The value of an integer from 0 to 65535 in the integer syntax. Fields that store a
// port read it with this, so that a text the check accepts is stored as the number
// the check saw.
std::optional<int> portNumber(const QString& text);

// Whether portNumber reads the text.
bool isValidPort(const QString& text);

// A host (an IPv4 address or a domain name), one ":" and a port. An IPv6 host never
// passes: its colons make more than two parts.
bool isValidHostPort(const QString& text);

// A host and port that isValidHostPort accepts as the core reads it: the host as typed,
// ":", the port in decimal ("1.1.1.1:+53" gives "1.1.1.1:53"). None for any other text.
std::optional<QString> normalizedHostPort(const QString& text);

}  // namespace kaliro::routing
