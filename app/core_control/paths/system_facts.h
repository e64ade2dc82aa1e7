#pragma once

#include <QString>

namespace kaliro::core_control {

// A loopback port that was free a moment ago: a listening socket on 127.0.0.1 with
// port 0 is opened, its port read, and the socket closed. A caller that binds it
// later must be ready to fail and try again. Throws std::runtime_error when no
// socket can be opened.
int freeLoopbackPort();

// The processor architecture of the running program: "arm64", "amd64", "arm",
// "x86" or "unknown".
QString cpuArchitecture();
// The same decision from a platform description (which names the architecture);
// tested in this order, so that "x86_64" gives "amd64", not "x86".
QString cpuArchitectureOf(const QString& platformDescription);

}  // namespace kaliro::core_control
