#pragma once

#include "platform/core_abi/core_library_abi.h"
#include "app/core_control/library/lazy_export.h"
#include "app/core_control/library/native_library.h"

#include <QByteArray>
#include <QString>

namespace kaliro::core_control {

// The exports the core API client needs: API server start and TLS material. Each
// operation takes and returns exactly the native values of its export; the
// ownership rules are the caller's (see startApiServer and generateTls for the
// whole sequences).
class ApiServerBindings {
public:
    explicit ApiServerBindings(SymbolResolver resolver) : m_resolver(std::move(resolver)) {}
    // Opens the library at `libraryPath`; throws CoreLibraryError.
    static ApiServerBindings open(const QString& libraryPath) { return ApiServerBindings(openNativeLibrary(libraryPath)); }

    void freeString(char* text) { m_freeString.get(m_resolver)(text); }
    void freeBytes(void* data) { m_freeBytes.get(m_resolver)(data); }
    char* startApiServer(void* config, int32_t length) { return m_startApiServer.get(m_resolver)(config, length); }
    GenerateTlsResult generateTls() { return m_generateTls.get(m_resolver)(); }

private:
    SymbolResolver m_resolver;
    LazyExport<FreeStringFunction> m_freeString{"FreeString"};
    LazyExport<FreeBytesFunction> m_freeBytes{"FreeBytes"};
    LazyExport<StartApiServerFunction> m_startApiServer{"StartApiServer"};
    LazyExport<GenerateTlsFunction> m_generateTls{"GenerateTls"};
};

// Starts the API server from a serialized ApiServerConfig. Throws CoreLibraryError
// with the library's error text.
void startApiServer(ApiServerBindings& bindings, const QByteArray& serializedConfig);

}  // namespace kaliro::core_control
