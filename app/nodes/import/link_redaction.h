#pragma once

#include <QString>

namespace kaliro::nodes {

// What of a link may reach a log: its scheme and host ("vless://127.0.0.1"). Share
// links carry passwords and UUIDs in their user part and query, subscription links
// tokens in their path and query; a "host" that is not a name or an address (the
// Base64 body of a vmess link) is left out too.
QString shareLinkForLog(const QString& link);

// The text with every link in it, of any scheme, cut down to shareLinkForLog's form:
// for the core's errors, which may quote the share links they could not read.
QString redactShareLinks(const QString& text);

}  // namespace kaliro::nodes
