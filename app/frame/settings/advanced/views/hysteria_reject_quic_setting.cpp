/*
 * Binds one switch to the QUIC rejection preference: the stored value sets its first state and the
 * callback writes changes through settings. The empty second text means there is no explanation.
 */
#include "app/frame/settings/advanced/views/hysteria_reject_quic_setting.h"

#include "app/base/localization.h"
#include "app/base/preference_store.h"
#include "app/frame/settings/advanced/advanced_settings.h"

namespace kaliro::frame {

HysteriaRejectQuicSetting::HysteriaRejectQuicSetting(AdvancedSettings& settings, QWidget* parent)
    : ToggleSetting(tr2(QStringLiteral("Hysteria Reject QUIC"), QStringLiteral("Hysteria拒绝QUIC")), QString(),
                    settings.prefs().rejectQuicHysteria(), [&settings](bool reject) { settings.setRejectQuicHysteria(reject); },
                    parent)
{
}

}  // namespace kaliro::frame
