#pragma once

#include "app/core_control/library/core_library_error.h"
#include "app/core_control/library/native_library.h"

#include <atomic>

namespace kaliro::core_control {

// One export of the core library, resolved on its first use and kept. A missing
// export fails that use; later uses look it up again.
template <typename Function>
class LazyExport {
public:
    explicit LazyExport(const char* name) : m_name(name) {}

    Function get(const SymbolResolver& resolver)
    {
        if (Function f = m_function.load(std::memory_order_acquire))
            return f;
        void* symbol = resolver ? resolver(m_name) : nullptr;
        if (!symbol)
            throw CoreLibraryError(QStringLiteral("the core library has no export %1").arg(QLatin1String(m_name)));
        auto f = reinterpret_cast<Function>(symbol);
        m_function.store(f, std::memory_order_release);
        return f;
    }

private:
    const char* m_name;
    std::atomic<Function> m_function{nullptr};
};

}  // namespace kaliro::core_control
