/*
 * Supplies the texts, the starting state and the write-back for one switch, and leaves display and
 * clicks to ToggleSetting.
 */
#include "app/frame/settings/advanced/views/fallback_to_proxy_setting.h"

#include "app/base/localization.h"
#include "app/base/preference_store.h"
#include "app/frame/settings/advanced/advanced_settings.h"

namespace kaliro::frame {

// The preference is read once, while the row is built; later changes go out through the callback.
// It holds settings by reference, so that object must be alive whenever the switch reports a
// change.
FallbackToProxySetting::FallbackToProxySetting(AdvancedSettings& settings, QWidget* parent)
    : ToggleSetting(tr2(QStringLiteral("Fallback To Proxy"), QStringLiteral("回退到代理")),
                    tr2(QStringLiteral("When a direct connection failed, fallback to use proxy. The node selected by the "
                                       "\"Proxy\" selector will be used, if the selector does not exist, a random nodes will "
                                       "be selected"),
                        QStringLiteral("如果直连失败，使用节点重试。如果“代理选择器”存在，它选择的节点将被使用。如果它不存在，"
                                       "将随机选取一个正在使用的节点。")),
                    settings.prefs().fallbackToProxy(), [&settings](bool enable) { settings.setFallbackToProxy(enable); },
                    parent)
{
}

}  // namespace kaliro::frame
