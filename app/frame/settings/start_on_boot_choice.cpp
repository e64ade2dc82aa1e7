#include "app/frame/settings/start_on_boot_choice.h"

#include "app/base/app_logger.h"
#include "app/base/localization.h"
#include "app/base/preference_store.h"

#include <exception>

namespace kaliro::frame {

std::optional<QString> changeStartOnBoot(PreferenceStore& prefs, StartOnBoot& facility, bool value)
{
    const bool before = prefs.startOnBoot();
    prefs.setStartOnBoot(value);
    try {
        if (value)
            facility.enable();
        else
            facility.disable();
        return std::nullopt;
    } catch (const std::exception& error) {
        // A switch that shows on while nothing starts the program would be a lie, and the
        // next start-up would try again behind the user's back.
        prefs.setStartOnBoot(before);
        appLogger().error(QStringLiteral("setStartOnBoot"), error);
        return tr2(QStringLiteral("Could not change start on boot: "), QStringLiteral("无法更改开机自启动：")) +
            QString::fromStdString(error.what());
    }
}

}  // namespace kaliro::frame
