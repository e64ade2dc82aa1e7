#include "app/core_control/library/native_library.h"

#include "app/core_control/library/core_library_error.h"

#include <QFile>

#include <dlfcn.h>

namespace kaliro::core_control {

SymbolResolver openNativeLibrary(const QString& path)
{
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        throw CoreLibraryError(QString::fromLocal8Bit(dlerror()));
    return [handle](const char* name) -> void* {
        dlerror();
        return dlsym(handle, name);
    };
}

}  // namespace kaliro::core_control
