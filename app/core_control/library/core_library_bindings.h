#pragma once

#include "platform/core_abi/core_library_abi.h"
#include "app/core_control/library/lazy_export.h"
#include "app/core_control/library/native_library.h"

#include <QByteArray>
#include <QString>

namespace kaliro::core_control {

// The exports the core runner needs: run state, in-process start and stop,
// privileged-service start and stop. Each operation takes and returns exactly the
// native values of its export.
class CoreLibraryBindings {
public:
    explicit CoreLibraryBindings(SymbolResolver resolver) : m_resolver(std::move(resolver)) {}
    // Opens the library at `libraryPath`; throws CoreLibraryError.
    static CoreLibraryBindings open(const QString& libraryPath) { return CoreLibraryBindings(openNativeLibrary(libraryPath)); }

    void freeString(char* text) { m_freeString.get(m_resolver)(text); }
    char* getElvoStatus() { return m_getElvoStatus.get(m_resolver)(); }
    char* start(void* config, int32_t length, CoreExitCallback onExit) { return m_start.get(m_resolver)(config, length, onExit); }
    char* stop() { return m_stop.get(m_resolver)(); }
    char* startService(char* configPath) { return m_startService.get(m_resolver)(configPath); }
    char* stopService() { return m_stopService.get(m_resolver)(); }

private:
    SymbolResolver m_resolver;
    LazyExport<FreeStringFunction> m_freeString{"FreeString"};
    LazyExport<GetElvoStatusFunction> m_getElvoStatus{"GetElvoStatus"};
    LazyExport<StartFunction> m_start{"Start"};
    LazyExport<StopFunction> m_stop{"Stop"};
    LazyExport<StartServiceFunction> m_startService{"StartService"};
    LazyExport<StopServiceFunction> m_stopService{"StopService"};
};

// The whole sequences of the exports: buffers in, texts converted and freed, a
// non-empty error text thrown as CoreLibraryError.
QString readElvoStatus(CoreLibraryBindings& bindings);  // "running", "stopped", ... as the library says
void startCore(CoreLibraryBindings& bindings, const QByteArray& serializedConfig, CoreExitCallback onExit);
void stopCore(CoreLibraryBindings& bindings);
void startCoreService(CoreLibraryBindings& bindings, const QString& configPath);
void stopCoreService(CoreLibraryBindings& bindings);
// Converts and frees the message the library passed to an exit callback.
QString takeExitMessage(CoreLibraryBindings& bindings, char* message);

}  // namespace kaliro::core_control
