/*
 * Sorts a failed start's exception by type and shows its text for four seconds.
 */
#include "app/core_control/controller/start_failure.h"

#include "app/core_control/config/config_exception.h"
#include "app/base/app_logger.h"
#include "app/base/error.h"
#include "app/base/localization.h"
#include "app/base/notifier.h"

namespace kaliro::core_control {

namespace {

bool isConfigException(const std::exception_ptr& error, QString* text)
{
    // An exception_ptr gives up its type only when rethrown, and must not be null here. The
    // catch-all keeps other exceptions from escaping, and `text` is written just on a match, so
    // the caller fills it otherwise.
    try {
        std::rethrow_exception(error);
    } catch (const ConfigException& e) {
        *text = e.text();
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

void showStartFailure(const std::exception_ptr& error)
{
    QString text;
    if (!isConfigException(error, &text)) {
        text = errorText(error);
        appLogger().error(QStringLiteral("start error"), text);
    }
    // Nothing is shown before the first frame, when no language is known yet.
    if (currentLocalizations())
        showSnackbar(tr2(QStringLiteral("Failed to start: ") + text, QStringLiteral("启动失败: ") + text), 4s);
}

}  // namespace kaliro::core_control
