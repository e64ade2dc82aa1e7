#include "host/app_window.h"
#include "host/command_line.h"
#include "host/dns_guard/dns_leak_guard_linux.h"
#include "host/termination_signal.h"
#include "host/channels/windows_host_api_impl.h"
#include "platform/deep_link/app_link_queue.h"
#include "platform/deep_link/single_instance.h"

#include <QApplication>
#include <QDir>
#include <QSessionManager>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

// How long a termination waits for the application to answer the shutdown notice.
constexpr int kShutdownNoticeTimeoutMs = 5000;

// Created once, never destroyed: the host channel handlers refer to it until the end.
zuel::WindowsHostApiImpl& hostApi()
{
    static auto* api = new zuel::WindowsHostApiImpl(std::make_unique<kaliro::dns_guard::LinuxDnsLeakGuard>());
    return *api;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kaliro"));
    QApplication::setApplicationName(QStringLiteral("Kaliro"));
    // Only the destruction of the main window ends the program; the application may hide it.
    QApplication::setQuitOnLastWindowClosed(false);

    // Before any window or engine: a running instance takes this start over.
    kaliro::deep_link::SingleInstance instance(kaliro::deep_link::appLinkQueue());
    const auto role = instance.claim(kaliro::deep_link::instancePaths(), kaliro::deep_link::linkArgument(QCoreApplication::arguments()));
    if (!instance.note().isEmpty())
        std::fprintf(stderr, "Single instance: %s\n", qPrintable(instance.note()));
    if (role == kaliro::deep_link::SingleInstance::Role::handedOver) {
        // The note on standard error says why the link was not taken; the start ends all the same.
        if (!instance.linkRefused())
            std::printf("Handed over to the running instance\n");
        return EXIT_SUCCESS;
    }

    kaliro::embedding::EngineProject project;
    project.dataDirectory = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data"));
    project.entryArguments = kaliro::host::utf8Arguments(QCoreApplication::arguments());

    kaliro::host::AppWindow window(project, hostApi());
    QString error;
    if (!window.create(QStringLiteral("Kaliro"), QPoint(10, 10), QSize(1280, 720), &error)) {
        std::fprintf(stderr, "Cannot start the application: %s\n", qPrintable(error));
        return EXIT_FAILURE;
    }
    window.setQuitOnClose(true);
    instance.follow(window);
    QObject::connect(window.engine(), &kaliro::embedding::Engine::rootViewSet, &window,
        [] {
            std::printf("Main window shown\n");
            std::fflush(stdout);
        });

    // The desktop session ends: tell the application and let the session manager end us.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window, [&window](QSessionManager&) { window.notifyShutdown(); });

    // SIGTERM: tell the application, then close the window once it has answered (or has
    // not within the time limit), which ends the program normally.
    kaliro::host::TerminationSignal termination;
    QObject::connect(&termination, &kaliro::host::TerminationSignal::received, &window, [&window] {
        auto closeWindow = [&window] { QMetaObject::invokeMethod(&window, &QWidget::close, Qt::QueuedConnection); };
        QTimer::singleShot(kShutdownNoticeTimeoutMs, &window, closeWindow);
        window.notifyShutdown(closeWindow);
    });

    return app.exec();
}
