// The application library's entry, run by the host program's engine once it is loaded.
//
// Order: OpenSSL without its exit-time clean-up, the test-only log level, the core
// runner's registration (its elevation asked over the plugin's channel), the system
// proxy's channel client, the owner of the app-wide instances over the messenger, then
// main: initApp and, once it has completed, the root (runRootApp) with the tray, the
// window's events and the exit (which from then on also answers the host's notice that
// the session ends).
// The host shows its window when the root view is set, so the window appears with the
// root's first frame. A failed start-up shows its reason and makes the host's event
// loop return 1, which the host program returns from its main: the process ends with 1.
#include "app/core_control/channels/system_proxy.h"
#include "app/core_control/runner/elvo_windows_impl.h"
#include "app/frame/run_root_app.h"
#include "app/frame/startup/app_services.h"
#include "app/frame/startup/app_main.h"
#include "platform/embedding/app_entry.h"

#include <QWidget>

#include <openssl/crypto.h>

extern "C" __attribute__((visibility("default"))) void kaliroAppEntry(kaliro::embedding::AppEntryContext* context)
{
    using namespace kaliro;
    // The core API client's gRPC threads use OpenSSL until the process is gone; OpenSSL's
    // own exit-time clean-up would free its locks under them (a crash when the program
    // ends during a TLS handshake).
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    frame::applyTestLogLevel();
    core_control::ElvoWindowsImpl* runner = core_control::ElvoWindowsImpl::registerInstance(context->messenger());
    core_control::SystemProxy::install(context->messenger());
    // Never released: the app-wide instances live until the process ends.
    auto* services = new frame::AppServices(context->messenger(), *runner);

    QWidget* window = context->parentWidget()->window();
    frame::main(*services, frame::StartupEnvironment::forProgram(window), frame::MainHooks::forProgram([context, window, services] {
        frame::runRootApp(*context, *services);
        window->activateWindow();
    }));
}
