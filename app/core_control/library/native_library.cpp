#include "app/core_control/library/native_library.h"

#include "app/core_control/library/core_library_error.h"

#include <QFile>

#include <dlfcn.h>

namespace kaliro::core_control {

SymbolResolver openNativeLibrary(const QString& path)
{
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const QString error = QString::fromLocal8Bit(dlerror());
        // Asked again, the C library frees the error it keeps for this thread (else it
        // stays allocated until the thread's next dl call or its end).
        dlerror();
        throw CoreLibraryError(error);
    }
    return [handle](const char* name) -> void* {
        dlerror();
        return dlsym(handle, name);
    };
}

}  // namespace kaliro::core_control
