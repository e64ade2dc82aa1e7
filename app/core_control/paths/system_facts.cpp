/*
 * Asks the system for two facts: a port for a local listener and the processor architecture. The
 * port comes from a short-lived socket. The architecture comes from matching known names in Qt's
 * description, where cpuArchitecture() gathers the text and cpuArchitectureOf() judges it.
 */
#include "app/core_control/paths/system_facts.h"

#include <QHostAddress>
#include <QSysInfo>
#include <QTcpServer>

#include <stdexcept>

namespace kaliro::core_control {

int freeLoopbackPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("cannot open a loopback socket: " + server.errorString().toStdString());
    // Read before close(), since a server that is not listening reports port 0.
    const int port = server.serverPort();
    server.close();
    return port;
}

QString cpuArchitecture()
{
    return cpuArchitectureOf(QSysInfo::buildAbi() + QLatin1Char(' ') + QSysInfo::currentCpuArchitecture());
}

QString cpuArchitectureOf(const QString& platformDescription)
{
    const QString d = platformDescription.toLower();
    const auto any = [&](std::initializer_list<const char*> names) {
        for (const char* name : names)
            if (d.contains(QLatin1String(name)))
                return true;
        return false;
    };
    // Must come before the plain arm test, because "arm64" contains "arm"; "aarch64" does not, so
    // it needs its own entry.
    if (any({"arm64", "aarch64"}))
        return QStringLiteral("arm64");
    if (any({"x64", "x86_64", "amd64"}))
        return QStringLiteral("amd64");
    if (any({"arm"}))
        return QStringLiteral("arm");
    if (any({"x86", "ia32"}))
        return QStringLiteral("x86");
    return QStringLiteral("unknown");
}

}  // namespace kaliro::core_control
