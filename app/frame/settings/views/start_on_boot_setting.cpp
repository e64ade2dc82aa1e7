/*
 * Starts the switch from the stored preference and passes each click to changeStartOnBoot(). A
 * returned text means failure and is shown to the user. Both references are kept by the click
 * handler, so they have to outlive this widget.
 */
#include "app/frame/settings/views/start_on_boot_setting.h"

#include "app/base/notifier.h"
#include "app/base/preference_store.h"
#include "app/base/views/toggle_switch.h"
#include "app/frame/settings/start_on_boot_choice.h"

namespace kaliro::frame {

StartOnBootSetting::StartOnBootSetting(PreferenceStore& prefs, StartOnBoot& facility, QWidget* parent)
    : SwitchSetting({QStringLiteral("Start on Boot"), QStringLiteral("开机自启动")},
          {QStringLiteral("Start Kaliro automatically at startup"), QStringLiteral("开机时自动运行Kaliro")}, 10, parent)
{
    setObjectName(QStringLiteral("startOnBootSetting"));
    toggle()->setChecked(prefs.startOnBoot());
    connect(toggle(), &ToggleSwitch::clicked, this, [this, &prefs, &facility](bool value) {
        if (const std::optional<QString> failure = changeStartOnBoot(prefs, facility, value)) {
            // Reads the preference again instead of inverting `value`, so the switch shows what is
            // really stored.
            toggle()->setChecked(prefs.startOnBoot());
            showSnackbar(failure);
        }
    });
}

}  // namespace kaliro::frame
