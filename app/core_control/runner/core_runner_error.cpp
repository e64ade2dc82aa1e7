/*
 * Turns a caught exception into text by rethrowing it and matching its type.
 */
#include "app/core_control/runner/core_runner_error.h"

#include "app/core_control/library/core_library_error.h"

namespace kaliro::core_control {

// `error` must hold an exception. The project's own types come first, to use their QString
// message.
QString errorText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CoreRunnerError& e) {
        return e.message();
    } catch (const CoreLibraryError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace kaliro::core_control
