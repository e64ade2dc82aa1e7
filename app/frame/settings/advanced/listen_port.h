#pragma once

#include <QString>

#include <optional>

namespace kaliro::frame {

// A port a local inbound can listen on, 1 to 65535, read as the port check reads it
// (routing's portNumber); none for any other text. Port 0 would have the system pick
// a port nobody knows, so the fields refuse it.
std::optional<int> listenPort(const QString& text);

// "Invalid Port" / "端口有误", shown under a port field that listenPort refuses.
QString invalidPortText();

// "Port used by HTTP" / "端口已被 HTTP 使用": the port another inbound listens on.
QString portTakenText(const QString& inbound);

}  // namespace kaliro::frame
