#pragma once

#include "zuel/common/geo.pb.h"

#include <QList>
#include <QString>

#include <optional>

namespace kaliro::routing {

// The message of the IP field of the add dialog for its text, none when every
// non-empty line is an address (isValidIpAddress) or, with a "/", a CIDR
// (isValidCidr). The first failing line decides: "Invalid IP" or "Invalid CIDR".
std::optional<QString> cidrLinesError(const QString& text);

// The networks of a text that cidrLinesError accepts, one per non-empty line in line
// order: the address's bytes in network order (4 or 16; a zone is dropped), the prefix
// read by the integer syntax when the line has exactly one "/", else the full length.
// Bits below the prefix stay as typed. A line it cannot read is skipped.
QList<zuel::common::geo::CIDR> parseCidrLines(const QString& text);

// A stored network as the lists show it: the address in its standard text form, then
// "/" and the prefix unless the prefix is the address's full length. None for an
// address that is neither 4 nor 16 bytes long.
std::optional<QString> cidrText(const zuel::common::geo::CIDR& cidr);

// A Clash rule file address: it begins with "https://" (in small letters), parses as
// a URL with scheme "https" and its host holds a ".".
bool isValidClashRuleUrl(const QString& text);

}  // namespace kaliro::routing
