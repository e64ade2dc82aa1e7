/*
 * Ties a switch row to a stored flag: the store sets the switch once, at construction, and each
 * click writes the new value back.
 */
#include "app/frame/settings/views/always_on_setting.h"

#include "app/base/preference_store.h"
#include "app/base/views/toggle_switch.h"

namespace kaliro::frame {

AlwaysOnSetting::AlwaysOnSetting(PreferenceStore& prefs, QWidget* parent)
    : SwitchSetting({QStringLiteral("Always ON"), QStringLiteral("保持连接")},
          {QStringLiteral("As long as you did not click disconnect, always try to be connected when the app is running"),
              QStringLiteral("在点击“连接”后，只要不点击“断开连接”，会一直保持连接状态。")},
          10, parent)
{
    setObjectName(QStringLiteral("alwaysOnSetting"));
    toggle()->setChecked(prefs.alwaysOn());
    // The lambda keeps a reference to the store, so the store must outlive this row.
    connect(toggle(), &ToggleSwitch::clicked, this, [&prefs](bool value) { prefs.setAlwaysOn(value); });
}

}  // namespace kaliro::frame
