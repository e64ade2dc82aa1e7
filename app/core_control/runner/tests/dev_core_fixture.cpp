/*
 * Gives the runner tests one core library in this process, loaded from the build's bin directory,
 * and the helpers around it. Each control method looks up its DevCore* export by name and casts it
 * to a C signature, so these casts must change together with the library's exports. The library is
 * shared by the whole process: failures and holds set by one test reach the next unless reset() is
 * called.
 */
#include "app/core_control/runner/tests/dev_core_fixture.h"

#include "app/core_control/library/core_library_path.h"
#include "app/core_control/library/generate_tls.h"
#include "app/core_control/runner/console.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace kaliro::core_control::testing {
QString binDirectory()
{
    const QByteArray configured = qgetenv("KALIRO_BIN_DIR");
    return configured.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../bin")
                                : QString::fromLocal8Bit(configured);
}

DevCore& DevCore::instance()
{
    // Allocated once and not deleted, so no static destructor takes the bindings away from code
    // still running at exit.
    static DevCore* core = new DevCore;
    return *core;
}

DevCore::DevCore()
{
    // Set first, because coreLibraryPath() is resolved against this directory.
    setCoreLibraryBaseDirectory(binDirectory());
    m_resolver = openNativeLibrary(coreLibraryPath());
    m_bindings = std::make_shared<CoreLibraryBindings>(m_resolver);
}

void* DevCore::symbol(const char* name) const
{
    void* s = m_resolver(name);
    if (!s)
        ADD_FAILURE() << "the development core has no export " << name;
    return s;
}

void DevCore::reset()
{
    reinterpret_cast<void (*)()>(symbol("DevCoreReset"))();
}

void DevCore::fail(const char* method, const char* message, int times)
{
    reinterpret_cast<void (*)(const char*, int32_t, const char*, int32_t)>(symbol("DevCoreFail"))(method, 2, message, times);
}

void DevCore::hold(const char* method)
{
    reinterpret_cast<void (*)(const char*)>(symbol("DevCoreHold"))(method);
}

void DevCore::release(const char* method)
{
    reinterpret_cast<void (*)(const char*)>(symbol("DevCoreRelease"))(method);
}

int DevCore::callCount(const char* method)
{
    return reinterpret_cast<int32_t (*)(const char*)>(symbol("DevCoreCallCount"))(method);
}

void DevCore::exitOnItsOwn(const char* message)
{
    reinterpret_cast<void (*)(const char*)>(symbol("DevCoreExit"))(message);
}

int64_t DevCore::frees()
{
    return reinterpret_cast<int64_t (*)()>(symbol("DevCoreFrees"))();
}

int64_t DevCore::badFrees()
{
    return reinterpret_cast<int64_t (*)()>(symbol("DevCoreBadFrees"))();
}

char* DevCore::libraryText()
{
    return m_bindings->getElvoStatus();
}

zuel::ElvoConfig runnableConfig(bool tun)
{
    DevCore::instance();  // points the library path at the build
    QTcpServer probe;
    // Port 0 makes the system pick a free port; the probe has to close before the core can bind
    // the same number.
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    auto certificate = generateTls();
    zuel::ElvoConfig config;
    config.mutable_grpc()->set_address("127.0.0.1");
    config.mutable_grpc()->set_port(port);
    config.mutable_grpc()->set_clientcert(certificate.result().certificate());
    if (tun)
        config.mutable_tun()->set_tag("tun");
    return config;
}

bool portAccepts(uint32_t port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    // Needs no event loop; a refused connection returns false without using up the two seconds.
    return socket.waitForConnected(2000);
}

ConsoleCapture::ConsoleCapture()
{
    setConsoleSink([this](const QString& line) {
        QMutexLocker lock(&m_mutex);
        m_lines.append(line);
    });
}

ConsoleCapture::~ConsoleCapture()
{
    // The sink captures this, so it is removed before the members go. It is cleared, not put back,
    // so captures must not be nested.
    setConsoleSink({});
}

QStringList ConsoleCapture::lines() const
{
    QMutexLocker lock(&m_mutex);
    return m_lines;
}

int ConsoleCapture::count(const QString& line) const
{
    QMutexLocker lock(&m_mutex);
    // Compares whole lines, not parts of them.
    return static_cast<int>(m_lines.count(line));
}

}  // namespace kaliro::core_control::testing
