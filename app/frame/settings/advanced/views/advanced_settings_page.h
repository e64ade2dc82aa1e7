#pragma once

#include "app/frame/settings/advanced/advanced_settings.h"

#include <QWidget>

#include <functional>

namespace kaliro {
class PageNavigator;
}

namespace kaliro::frame {

class SniffSetting;
class FallbackToProxySetting;
class TunIpSetting;
class SystemProxyPortSetting;
class HysteriaRejectQuicSetting;

// What the Advanced page works with; every member outlives the page.
struct AdvancedSettingsContext {
    PreferenceStore& prefs;
    SettingsCoreControl& core;
    // The nearest navigator: the Proxy Share tile pushes its page here.
    PageNavigator& navigator;
    // The way back of a standalone page's bar (the route's); none: no back button.
    std::function<void()> back;
};

// The settings that shape the core configuration, in one scrolling list: the Proxy
// Share tile, sniffing, fallback to proxy, the TUN IP versions, the system-proxy
// ports and rejecting QUIC towards Hysteria nodes. Standalone, a bar titled
// "Advanced" heads it; the Proxy Share page opens standalone or not alike.
class AdvancedSettingsPage final : public QWidget {
    Q_OBJECT
public:
    AdvancedSettingsPage(AdvancedSettingsContext context, bool standalone, QWidget* parent = nullptr);

private:
    void openProxyShare();

    AdvancedSettingsContext m_context;
    bool m_standalone;
    AdvancedSettings m_settings;
};

}  // namespace kaliro::frame
