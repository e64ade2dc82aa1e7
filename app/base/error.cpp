/*
 * Rethrows a stored exception to learn its type and turn it into text; the pointer must not be
 * null.
 */
#include "app/base/error.h"

namespace kaliro {

QString errorText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        // Caught before std::exception, which is its base and would otherwise take it.
        return e.text();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace kaliro
