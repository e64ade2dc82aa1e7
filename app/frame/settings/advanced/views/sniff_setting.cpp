/*
 * Sets up a three-entry menu for the sniffing preference. The base class does the work; this class
 * supplies the labels, the stored value to start from and the callback that passes a choice to
 * AdvancedSettings.
 */
#include "app/frame/settings/advanced/views/sniff_setting.h"

#include "app/base/localization.h"
#include "app/base/preference_store.h"
#include "app/frame/settings/advanced/advanced_settings.h"

namespace kaliro::frame {

// Entries, starting value and callback all carry the enum as an int and must use the same casts.
// The callback holds `settings` by reference, so `settings` must outlive this widget.
SniffSetting::SniffSetting(AdvancedSettings& settings, QWidget* parent)
    : MenuSetting(tr2(QStringLiteral("Sniff"), QStringLiteral("嗅探")),
                  {
                      {tr2(QStringLiteral("Enable"), QStringLiteral("启用")), static_cast<int>(SniffPreference::always)},
                      {tr2(QStringLiteral("Sniff When No Domain Info"), QStringLiteral("没有域名时嗅探")),
                       static_cast<int>(SniffPreference::whenNoDomain)},
                      {tr2(QStringLiteral("Disable"), QStringLiteral("禁用")), static_cast<int>(SniffPreference::disable)},
                  },
                  static_cast<int>(settings.prefs().sniffPreference()),
                  [&settings](int value) { settings.chooseSniff(static_cast<SniffPreference>(value)); }, parent)
{
}

}  // namespace kaliro::frame
