#pragma once

#include "app/base/framework_errors.h"

#include <QObject>

#include <exception>
#include <utility>

namespace kaliro {

// `slot` wrapped so that no exception leaves it into Qt's event loop: a caught one is
// reported as a framework error with the view's class as where it came from. `Args`
// are the slot's parameters (Qt counts them to know what of the signal to pass).
template <typename... Args, typename Slot>
auto guardedSlot(const QObject* view, Slot slot)
{
    const QString library = QString::fromLatin1(view->metaObject()->className());
    return [library, slot = std::move(slot)](Args... args) mutable {
        try {
            slot(std::forward<Args>(args)...);
        } catch (const std::exception& error) {
            reportFrameworkError({QString::fromUtf8(error.what()), library, QStringLiteral("an exception left a slot"), {}});
        } catch (...) {
            reportFrameworkError({QStringLiteral("unknown exception"), library, QStringLiteral("an exception left a slot"), {}});
        }
    };
}

}  // namespace kaliro
