#pragma once

#include "zuel/transport/protocols/splithttp.pb.h"

#include <string>

namespace kaliro::devcore {

// XHTTP links carry their finer settings as one JSON object in the `extra` parameter:
// headers, xPaddingBytes, noGRPCHeader, noSSEHeader, scMaxEachPostBytes,
// scMinPostsIntervalMs, scMaxBufferedPosts, scStreamUpServerSecs, xmux (connection
// reuse) and downloadSettings (address, port, security with tlsSettings or
// realitySettings, xhttpSettings). A range is a number, "from-to" or {from, to}. Keys
// it does not know are left out; a known key with a value of the wrong kind, or text
// that is not a JSON object, throws LinkError.
void applyXhttpExtra(const std::string& json, zuel::transport::protocols::splithttp::SplitHttpConfig& split);

}  // namespace kaliro::devcore
